// The old values of the cells an evaluation overwrote, so that whoever
// brackets evaluations (the analogue side) can undo one. The cells are not
// copied wholesale, because the cost of an evaluation must not grow with
// state it never touches: while a Runtime points at a journal, every cell
// write records the old value here first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "program/value.h"

namespace velmo {

// One cell overwritten since the journal started, with its old value.
struct CellWrite {
    int32_t cell;   // index in Runtime::cells
    Value old;
};

class CellJournal {
public:
    // A cell enters a journal once, with its first old value, which is all
    // an undo needs: a journal never outgrows the cells its evaluation
    // touched, however often a loop writes them.
    void record(int32_t index, const Value& old, size_t cells) {
        if (marks_.size() < cells) marks_.resize(cells, 0);
        if (marks_[index] == epoch_) return;
        marks_[index] = epoch_;
        writes.push_back({index, old});
    }

    // Empties the journal and starts a new one.
    void restart() {
        writes.clear();
        if (++epoch_ == 0) {
            // The numbers wrapped: no cell may look journalled by accident.
            std::fill(marks_.begin(), marks_.end(), 0);
            epoch_ = 1;
        }
    }

    // Puts back the old value of every write, newest first.
    void undo(std::vector<Value>& cells) const { undo(writes, cells); }
    static void undo(const std::vector<CellWrite>& writes, std::vector<Value>& cells) {
        for (auto entry = writes.rbegin(); entry != writes.rend(); ++entry) cells[entry->cell] = entry->old;
    }

    std::vector<CellWrite> writes;   // in the order the cells were first written

private:
    uint32_t epoch_ = 1;             // number of the present journal
    std::vector<uint32_t> marks_;    // per cell: the journal it is in
};

}  // namespace velmo
