/*
 * Puts "Folder <path>: " before the reason only when a folder is recorded.
 */
#include "platform/files/write_failure.h"

namespace orvelin::platform::files {

std::string describeWriteFailure(const WriteFailure& failure) {
    if (failure.folder.empty()) return failure.reason;
    return "Folder " + failure.folder + ": " + failure.reason;
}

}  // namespace orvelin::platform::files
