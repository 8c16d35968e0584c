// Where a bench names its nets and nodes, and which of its lines drive
// them: each kind of line says so in the bench's table of line kinds (the
// stimuli, the bridges, the bus masters and the sources drive theirs); a
// part's pin drives its net when the part's script drives the pin, which
// only the script can tell.
#pragma once

#include <string>
#include <vector>

#include "lsp/document.h"

namespace velmo::lsp {

enum class NetRole {
    Drives,   // the line drives the net
    Reads,    // the line only reads or names it
    PartPin,  // an X line's PIN=NET: as the part's script uses the pin
};

struct NetMention {
    int64_t line = 0;    // 0-based
    size_t start = 0;    // the net's bytes in the line
    size_t length = 0;
    std::string net;     // as written, `q[7:4]` with its range
    NetRole role = NetRole::Reads;
    std::string pin;     // PartPin: the pin as the X line names it
};

// Every mention of a net in the bench, in the order of its lines.
std::vector<NetMention> netMentions(const Document& doc);

}  // namespace velmo::lsp
