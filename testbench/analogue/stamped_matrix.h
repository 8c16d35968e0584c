// The modified-nodal system as elements and devices load it: cells are
// found by (row, column) and keep their address for as long as the matrix
// lives, so a device may write through the pointer it is given. Row and
// column 0 are ground and not part of the system; their cells, and cells
// outside the system, go to a sink nobody reads.
//
// The sparse LU's symbolic analysis (the column ordering) is kept while the
// set of cells stays the same; a cell asked for the first time makes the
// next factorisation analyse the pattern again.
#pragma once

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <complex>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace velmo::analogue {

template <class Scalar>
class StampedMatrix {
public:
    // Rows and columns 1 … unknowns; forgets every cell.
    void resize(int unknowns);
    int unknowns() const { return unknowns_; }

    Scalar* at(int row, int column);
    void clearValues();

    // LU of the loaded values (kept when they are those of the last
    // one). False when the matrix is singular.
    bool factor();
    // The values loaded are those of the last factorisation.
    bool sameAsFactored() const;
    // Solves in place; `rhs` is indexed like the rows (rhs[0] is ground,
    // left at 0 on return).
    void solve(std::vector<Scalar>& rhs);
    // The loaded matrix times `x` (indexed like the rows), into `out`.
    void multiply(const std::vector<Scalar>& x, std::vector<Scalar>& out) const;

    // Unknowns (1-based) of the parts of the system that no cell ties to
    // ground: after a failed factor(), the likely floating nodes.
    std::vector<int> floatingUnknowns() const;

    // How often the pattern had to be analysed, and factorisations done.
    int64_t analyses() const { return analyses_; }
    int64_t factorisations() const { return factorisations_; }

private:
    struct Cell {
        int row, column;
    };
    // A cell as one load asked for it. Devices load in the same order at
    // every iteration, so the next request is nearly always the one at the
    // cursor: a comparison instead of a hash lookup.
    struct Request {
        int row, column;
        Scalar* cell;
    };
    void rebuildPattern();
    Scalar* lookUp(int row, int column);

    int unknowns_ = 0;
    std::unordered_map<uint64_t, size_t> slots_;
    std::deque<Scalar> values_;    // a deque keeps every cell's address
    std::vector<Cell> cells_;
    std::vector<Request> requests_;   // the cells of the last load, in the order asked
    size_t cursor_ = 0;               // the next request expected in this load
    size_t patternCells_ = 0;      // cells in matrix_'s pattern
    std::vector<Eigen::Index> position_;   // cell -> index into matrix_'s values
    Eigen::SparseMatrix<Scalar> matrix_;
    Eigen::SparseLU<Eigen::SparseMatrix<Scalar>, Eigen::COLAMDOrdering<int>> lu_;
    Eigen::Matrix<Scalar, Eigen::Dynamic, 1> work_;
    Scalar sink_{};
    int64_t analyses_ = 0;
    int64_t factorisations_ = 0;
    bool factored_ = false;        // lu_ holds the factors of matrix_'s values
};

extern template class StampedMatrix<double>;
extern template class StampedMatrix<std::complex<double>>;

}  // namespace velmo::analogue
