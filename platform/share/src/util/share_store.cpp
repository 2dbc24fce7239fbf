// The sibling stand-in's session state.
#include "util/share_store.h"

#include "model/state.h"

namespace ortzshare {

ShareStore& share_store() { return qx::state<ShareStore>(); }

void show_information(const std::string& text) { share_store().shown.push_back(text); }

} // namespace ortzshare
