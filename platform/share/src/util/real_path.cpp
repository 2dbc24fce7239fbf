// Library paths and files here, through the host's path layer.
#include "util/real_path.h"

#include "qx/path.h"

namespace ortzshare {

std::string real_path(const std::string& path) {
    return qx::Path::From(path).ToNative().string();
}

std::string library_path(const std::string& native) {
    return qx::Path::FromNative(native).ToPortable();
}

} // namespace ortzshare
