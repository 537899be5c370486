// File names written for a Windows server, opted into per site: Windows prefixes mapped
// to Linux folders (pictora.path_map), and names looked up without regard to letter case
// (pictora.path_case = insensitive) as a migrated site's files may differ in case from
// the names its pages use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictora::php {

struct PathMapping {
  std::string windows;  // lower case, slashes: "d:/web"
  std::string linux;    // "/srv/web"
};

// "D:\web=/srv/web;C:\upload=/srv/upload" (empty entries skipped); nullopt when an entry
// lacks "=", its Windows side is empty or its Linux side is not absolute.
std::optional<std::vector<PathMapping>> ParsePathMap(std::string_view text);

// `name` with backslashes turned into slashes and its first matching prefix (whole
// folders, letter case ignored) replaced by its Linux folder.
std::string MapWindowsPath(std::string_view name, const std::vector<PathMapping>& map);

// `name` as found on disk: itself when it exists (for an output: when its folder does),
// else the one name whose folders (and, unless `output`, file name) match it without
// regard to ASCII letter case. When none matches, or when two entries of one folder do
// (a notice then names them), `name` itself, so the call fails as for a missing file.
std::string ResolveLetterCase(const std::string& name, bool output);

}  // namespace pictora::php
