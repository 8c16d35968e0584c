#include "testbench/analogue/stamped_matrix.h"

#include <cmath>
#include <numeric>

namespace velmo::analogue {

template <class Scalar>
void StampedMatrix<Scalar>::resize(int unknowns) {
    unknowns_ = unknowns;
    slots_.clear();
    values_.clear();
    cells_.clear();
    requests_.clear();
    cursor_ = 0;
    patternCells_ = 0;
    factored_ = false;
    position_.clear();
    matrix_.resize(unknowns, unknowns);
    matrix_.setZero();
    work_.resize(unknowns);
}

template <class Scalar>
Scalar* StampedMatrix<Scalar>::at(int row, int column) {
    if (row <= 0 || column <= 0 || row > unknowns_ || column > unknowns_) {
        sink_ = Scalar{};
        return &sink_;
    }
    if (cursor_ < requests_.size()) {
        const Request& expected = requests_[cursor_];
        if (expected.row == row && expected.column == column) {
            ++cursor_;
            return expected.cell;
        }
        // This load goes another way from here: learn it anew.
        requests_.resize(cursor_);
    }
    Scalar* cell = lookUp(row, column);
    requests_.push_back({row, column, cell});
    ++cursor_;
    return cell;
}

template <class Scalar>
Scalar* StampedMatrix<Scalar>::lookUp(int row, int column) {
    const uint64_t key = static_cast<uint64_t>(row) << 32 | static_cast<uint32_t>(column);
    const auto [found, added] = slots_.try_emplace(key, values_.size());
    if (added) {
        values_.emplace_back();
        cells_.push_back({row, column});
    }
    return &values_[found->second];
}

template <class Scalar>
void StampedMatrix<Scalar>::clearValues() {
    std::fill(values_.begin(), values_.end(), Scalar{});
    cursor_ = 0;
}

template <class Scalar>
void StampedMatrix<Scalar>::multiply(const std::vector<Scalar>& x, std::vector<Scalar>& out) const {
    out.assign(x.size(), Scalar{});
    for (size_t k = 0; k < cells_.size(); ++k) out[cells_[k].row] += values_[k] * x[cells_[k].column];
}

template <class Scalar>
void StampedMatrix<Scalar>::rebuildPattern() {
    std::vector<Eigen::Triplet<Scalar>> triplets;
    triplets.reserve(cells_.size() + unknowns_);
    for (const Cell& c : cells_) triplets.emplace_back(c.row - 1, c.column - 1, Scalar{});
    // The whole diagonal is in the pattern, so that pivoting has a place
    // to go in every column.
    for (int i = 0; i < unknowns_; ++i) triplets.emplace_back(i, i, Scalar{});
    matrix_.setFromTriplets(triplets.begin(), triplets.end());
    matrix_.makeCompressed();
    position_.resize(cells_.size());
    for (size_t k = 0; k < cells_.size(); ++k)
        position_[k] = &matrix_.coeffRef(cells_[k].row - 1, cells_[k].column - 1) - matrix_.valuePtr();
    patternCells_ = cells_.size();
    lu_.analyzePattern(matrix_);
    ++analyses_;
}

template <class Scalar>
bool StampedMatrix<Scalar>::factor() {
    if (unknowns_ == 0) return true;
    // Nothing stamped (a lone current source): singular, and Eigen's LU
    // reads out of bounds on a matrix without entries.
    if (cells_.empty()) return false;
    // The values of the last good factorisation again (a linear circuit
    // at an unchanged step): its LU still holds.
    if (factored_ && sameAsFactored()) return true;
    if (patternCells_ != cells_.size()) rebuildPattern();
    factored_ = false;
    Scalar* target = matrix_.valuePtr();
    std::fill(target, target + matrix_.nonZeros(), Scalar{});
    for (size_t k = 0; k < cells_.size(); ++k) target[position_[k]] = values_[k];
    for (Eigen::Index k = 0; k < matrix_.nonZeros(); ++k)
        if (!std::isfinite(std::abs(target[k]))) return false;
    lu_.factorize(matrix_);
    ++factorisations_;
    factored_ = lu_.info() == Eigen::Success;
    return factored_;
}

template <class Scalar>
bool StampedMatrix<Scalar>::sameAsFactored() const {
    if (patternCells_ != cells_.size() || factorisations_ == 0) return false;
    const Scalar* factored = matrix_.valuePtr();
    for (size_t k = 0; k < cells_.size(); ++k)
        if (factored[position_[k]] != values_[k]) return false;
    return true;
}

template <class Scalar>
void StampedMatrix<Scalar>::solve(std::vector<Scalar>& rhs) {
    if (unknowns_ == 0) return;
    // The LU's own solve, step by step, from and back into `rhs` itself:
    // no temporary vector and no copies besides the permutations.
    Eigen::Map<Eigen::Matrix<Scalar, Eigen::Dynamic, 1>> x(rhs.data() + 1, unknowns_);
    work_ = lu_.rowsPermutation() * x;
    lu_.matrixL().solveInPlace(work_);
    lu_.matrixU().solveInPlace(work_);
    x = lu_.colsPermutation().inverse() * work_;
    rhs[0] = Scalar{};
}

template <class Scalar>
std::vector<int> StampedMatrix<Scalar>::floatingUnknowns() const {
    // Unknowns linked by non-zero cells form groups. A group is tied to
    // ground when one of its rows does not sum to zero, as a conductance or
    // a source to ground makes it; a group of floating nodes sums to zero
    // in every row (or has no cell at all).
    std::vector<int> group(unknowns_ + 1);
    std::iota(group.begin(), group.end(), 0);
    auto find = [&](int u) {
        while (group[u] != u) u = group[u] = group[group[u]];
        return u;
    };
    std::vector<Scalar> rowSum(unknowns_ + 1, Scalar{});
    std::vector<double> rowSize(unknowns_ + 1, 0.0);
    for (size_t k = 0; k < cells_.size(); ++k) {
        const Scalar v = values_[k];
        if (v == Scalar{}) continue;
        const Cell& c = cells_[k];
        group[find(c.row)] = find(c.column);
        rowSum[c.row] += v;
        rowSize[c.row] = std::max(rowSize[c.row], std::abs(v));
    }
    std::vector<bool> grounded(unknowns_ + 1, false);
    for (int u = 1; u <= unknowns_; ++u)
        if (std::abs(rowSum[u]) > 1e-9 * rowSize[u]) grounded[find(u)] = true;
    std::vector<int> floating;
    for (int u = 1; u <= unknowns_; ++u)
        if (!grounded[find(u)]) floating.push_back(u);
    return floating;
}

template class StampedMatrix<double>;
template class StampedMatrix<std::complex<double>>;

}  // namespace velmo::analogue
