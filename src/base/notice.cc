/*
 * Holds the one process-wide sink behind a mutex and hands each notice to it, or to standard error
 * when none is set.
 */
#include "base/notice.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace pictora {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

NoticeSink& Sink() {
  static NoticeSink sink;
  return sink;
}

}  // namespace

void ReportNotice(std::string_view text) {
  // The sink is copied under the lock and called after its release, so it may itself report a
  // notice or install another sink without deadlock. A sink just replaced can therefore still
  // receive a notice already under way.
  NoticeSink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = Sink();
  }
  if (sink) {
    sink(text);
    return;
  }
  const std::string line = "pictora: " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

NoticeSink SetNoticeSink(NoticeSink sink) {
  std::lock_guard lock(SinkMutex());
  NoticeSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

}  // namespace pictora
