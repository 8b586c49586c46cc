#include <algorithm>

#include "tools/peers/records/server_records.h"

namespace peers {

// The record kinds are registered here, one entry per kind.
const std::vector<RecordKind>& RecordKinds() {
    static const std::vector<RecordKind> kinds;
    return kinds;
}

const RecordKind* FindRecordKind(std::string_view name) {
    const auto& kinds = RecordKinds();
    auto it = std::find_if(kinds.begin(), kinds.end(),
                           [&](const RecordKind& k) { return k.name == name; });
    return it == kinds.end() ? nullptr : &*it;
}

}  // namespace peers
