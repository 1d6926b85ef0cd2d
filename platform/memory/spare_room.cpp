/*
 * Reserves capacity for a string, turning an allocation failure into a false return rather than an
 * exception.
 */
#include "platform/memory/spare_room.h"

#include <new>
#include <stdexcept>

namespace orvelin::platform {

bool reserveIfSpared(std::string& bytes, std::size_t capacity) {
    try {
        bytes.reserve(capacity);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

}  // namespace orvelin::platform
