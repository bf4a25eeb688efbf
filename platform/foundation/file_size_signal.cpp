/*
 * Sets SIGXFSZ to ignored for the whole process, its threads included.
 */
#include "platform/foundation/file_size_signal.h"

#include <csignal>

namespace brellan::foundation {

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace brellan::foundation
