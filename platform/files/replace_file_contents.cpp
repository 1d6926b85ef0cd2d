// The whole text in one piece: the streaming writer's steps with the final
// size known, stopping at the first that fails.
#include "platform/files/atomic_file_writer.h"
#include "platform/files/text_file.h"

namespace orvelin::platform::files {

WriteStatus replaceFileContents(const std::string& path, std::string_view bytes, WriteFailure* failure,
                                std::vector<std::string>* notices) {
    AtomicFileWriter writer;
    WriteStatus status = writer.open(path, bytes.size());
    if (status == WriteStatus::Ok) status = writer.write(bytes);
    if (status == WriteStatus::Ok) status = writer.commit();
    if (failure) *failure = writer.failure();
    if (notices) *notices = writer.notices();
    return status;
}

}  // namespace orvelin::platform::files
