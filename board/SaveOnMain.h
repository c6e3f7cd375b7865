// A write of the user's files whose report the main thread takes, for work that must follow the
// write landing (a picture shown once stored, a copy let go once its own file is written) without
// anything waiting for the disk. Depends on foundation's save queue and run loop.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/SaveQueue.h"

// Writes `bytes` to `path` on the save thread (SaveQueue::write) and hands its report to `onMain`
// on a turn of the main run loop: looked for every 50 ms of the loop's clock; under a virtual clock
// the first look waits for the write, which takes no virtual time there.
void writeReportingOnMain(std::filesystem::path path, std::string bytes, platform::SaveQueue::Done onMain);
