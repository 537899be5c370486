/*
 * Rewrites file names in two independent steps that share no state: a prefix map turns Windows
 * paths into Linux ones, then a walk down the folders finds the entries' real letter case. The map
 * is parsed into normalized prefixes first, because the matching compares against lower-case text
 * with forward slashes. The walk splits names at '/' only, so backslashes have to be gone before
 * it starts.
 */
#include "paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "base/notice.h"
#include "base/text.h"

namespace pictora::php {
namespace {

std::string Slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    // At the last part find gives npos, which min clamps to the size; start then passes the size
    // and ends the loop. Empty parts are dropped: "/srv//web/" gives "srv" and "web".
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The entries of `folder` equal to `part` without regard to ASCII case.
std::vector<std::string> Matches(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && EqualsIgnoringAsciiCase(name, part)) {
      found.emplace_back(name);
    }
  }
  // readdir has no defined order; sorting keeps the notice's list of names stable.
  std::sort(found.begin(), found.end());
  return found;
}

std::string Join(const std::string& folder, const std::string& part) {
  if (folder.empty()) return part;
  return folder.back() == '/' ? folder + part : folder + "/" + part;
}

}  // namespace

std::optional<std::vector<PathMapping>> ParsePathMap(std::string_view text) {
  std::vector<PathMapping> map;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string_view entry = text.substr(start, end - start);
    start = end + 1;
    if (entry.find_first_not_of(" \t") == std::string_view::npos) continue;
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string windows = AsciiLower(Slashes(entry.substr(0, equals)));
    std::string linux(entry.substr(equals + 1));
    while (windows.size() > 1 && windows.back() == '/') windows.pop_back();
    while (linux.size() > 1 && linux.back() == '/') linux.pop_back();
    if (windows.empty() || linux.empty() || linux[0] != '/') return std::nullopt;
    map.push_back({std::move(windows), std::move(linux)});
  }
  return map;
}

std::string MapWindowsPath(std::string_view name, const std::vector<PathMapping>& map) {
  std::string path = Slashes(name);
  const std::string lower = AsciiLower(path);
  // The first match wins, so a nested prefix such as "d:/web/img" must be listed before "d:/web".
  for (const PathMapping& m : map) {
    if (!lower.starts_with(m.windows)) continue;
    const size_t n = m.windows.size();
    // With "d:/web" mapped to "/srv/web", "D:/web/a.jpg" has '/' at index 6 and becomes
    // "/srv/web/a.jpg", while "D:/website" has 's' there and is passed over.
    if (lower.size() > n && lower[n] != '/' && m.windows.back() != '/') continue;
    return m.linux + path.substr(n);
  }
  return path;
}

std::string ResolveLetterCase(const std::string& name, bool output) {
  if (name.empty()) return name;
  const size_t slash = name.rfind('/');
  const std::string folder_of_name = slash == std::string::npos ? "."
                                     : slash == 0               ? "/"
                                                                : name.substr(0, slash);
  if (output ? Exists(folder_of_name) : Exists(name)) return name;

  const std::vector<std::string> parts = Split(name);
  std::string found = name[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    // An exact entry wins over ones differing only in case. Matches leaves out "." and "..", so
    // they must be taken here as they stand.
    if ((last && output) || part == "." || part == ".." || Exists(Join(found, part))) {
      found = Join(found, part);
      continue;
    }
    // For a relative name "." is only the folder searched; found stays empty, so the result gains
    // no "./" prefix.
    const std::vector<std::string> matches = Matches(found.empty() ? "." : found, part);
    if (matches.size() == 1) {
      found = Join(found, matches[0]);
      continue;
    }
    if (matches.size() > 1) {
      std::string text = "the file name " + name + " matches more than one entry of " +
                         (found.empty() ? "." : found) + " without regard to case:";
      for (const std::string& m : matches) text += " " + m;
      ReportNotice(text);
    }
    return name;
  }
  return found;
}

}  // namespace pictora::php
