#include "host/cli/resource_exhaustion.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

namespace brellan::host {
namespace {

// Written with stdio on the unbuffered stderr: nothing here may need memory, which may be what ran out.
[[noreturn]] void endExhausted(const char* what, const char* detail) {
  std::fputs("brellan-widget: ", stderr);
  std::fputs(what, stderr);
  if (detail != nullptr && *detail != '\0') {
    std::fputs(": ", stderr);
    std::fputs(detail, stderr);
  }
  std::fputs("\n", stderr);
  // No destructors and no exit handlers: the state they would tidy is the state that failed.
  ::_exit(exhaustedExitCode);
}

// A system error is running out only when its errno says so (memory, descriptors, threads, space);
// any other (a path that cannot be read, a refused permission) is a failure of its own, said as such.
bool isRunningOut(const std::error_code& code) {
  if (code.category() != std::generic_category() && code.category() != std::system_category()) return false;
  switch (code.value()) {
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case EAGAIN:
    case ENOBUFS:
    case ENOSPC:
    case EDQUOT:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void endBySystemError(const std::system_error& error) {
  endExhausted(isRunningOut(error.code()) ? "out of resources" : "stopped by a system error", error.what());
}

// Any other failure that ends the program is a fault: said in one line, then the abort keeps its core.
void sayEnding(const char* what) {
  std::fputs("brellan-widget: ended by a failure: ", stderr);
  std::fputs(what, stderr);
  std::fputs("\n", stderr);
}

[[noreturn]] void onTerminate() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      endExhausted("out of memory", nullptr);
    } catch (const std::system_error& error) {
      endBySystemError(error);
    } catch (const std::exception& error) {
      sayEnding(error.what());
    } catch (...) {
      sayEnding("an unknown failure");
    }
  }
  std::abort();
}

bool isFatal(GLogLevelFlags level) { return (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) != 0; }

void onGLibMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (isFatal(level)) endExhausted(domain != nullptr ? domain : "GLib", message);
  g_log_default_handler(domain, level, message, data);
}

GLogWriterOutput onGLibStructuredMessage(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if (isFatal(level)) {
    const char* domain = "GLib";
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
      // A negative length marks a null-terminated string; a field with an explicit length may lack
      // the terminator, so it is passed over.
      if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0) domain = static_cast<const char*>(fields[i].value);
      if (g_strcmp0(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0) message = static_cast<const char*>(fields[i].value);
    }
    endExhausted(domain, message);
  }
  return g_log_writer_default(level, fields, count, data);
}

void installHandlers() {
  // The static initialiser runs once however often commands are started, which matters because
  // GLib accepts a writer function only once per process.
  static const bool installed = [] {
    std::set_terminate(onTerminate);
    g_log_set_default_handler(onGLibMessage, nullptr);
    g_log_set_writer_func(onGLibStructuredMessage, nullptr, nullptr);
    return true;
  }();
  (void)installed;
}

}  // namespace

int runReportingExhaustion(const std::function<int()>& command) {
  installHandlers();
  try {
    return command();
  } catch (const std::bad_alloc&) {
    endExhausted("out of memory", nullptr);
  } catch (const std::system_error& error) {
    endBySystemError(error);
  }
}

}  // namespace brellan::host
