# The C++ files the formatting gate covers (sourced by scripts/format.sh and the gate).
format_files() {
  git ls-files -- src bindings tests bench fuzz examples | grep -E '\.(cc|h|cpp|hpp|c)$'
}
