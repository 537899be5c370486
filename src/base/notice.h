// Notices: short texts that routines which absorb their own failures report instead. They
// go to one process-wide sink and never wait on anyone: by default one line on standard
// error; a host (the Python binding, a test) can install its own.
#pragma once

#include <functional>
#include <string_view>

namespace pictora {

using NoticeSink = std::function<void(std::string_view text)>;

void ReportNotice(std::string_view text);
// Installs a sink (an empty function restores the default) and returns the previous one.
NoticeSink SetNoticeSink(NoticeSink sink);

}  // namespace pictora
