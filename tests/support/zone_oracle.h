#ifndef TESTS_SUPPORT_ZONE_ORACLE_H
#define TESTS_SUPPORT_ZONE_ORACLE_H

// The zone oracle of the tests, written independently of the zone library: bounds as
// (constant, strictness) pairs, a plain Floyd-Warshall closure over them, membership of scaled
// integer points, random zones and the grid of points on which zones are compared as sets.

#include "zones/dbm.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace oracle {

// Raw bounds "<= c" and "< c".
inline RawBound le(int32_t c) {
    return makeRawBound(c, false);
}

inline RawBound lt(int32_t c) {
    return makeRawBound(c, true);
}

using Matrix = std::vector<RawBound>;

struct Bound {
    bool infinite;
    int64_t constant;
    bool strict;
};

inline Bound decode(RawBound b) {
    if (b == BOUND_INFINITY) {
        return {true, 0, true};
    }
    const bool strict = b % 2 == 0;
    return {false, (static_cast<int64_t>(b) - (strict ? 0 : 1)) / 2, strict};
}

inline RawBound encode(const Bound& b) {
    if (b.infinite) {
        return BOUND_INFINITY;
    }
    return static_cast<RawBound>(2 * b.constant + (b.strict ? 0 : 1));
}

inline Bound sum(const Bound& a, const Bound& b) {
    if (a.infinite || b.infinite) {
        return {true, 0, true};
    }
    return {false, a.constant + b.constant, a.strict || b.strict};
}

inline bool tighter(const Bound& a, const Bound& b) {
    if (a.infinite) {
        return false;
    }
    if (b.infinite) {
        return true;
    }
    return a.constant < b.constant || (a.constant == b.constant && a.strict && !b.strict);
}

inline RawBound& at(Matrix& m, uint32_t dim, uint32_t i, uint32_t j) {
    return m[static_cast<size_t>(i) * dim + j];
}

inline RawBound at(const Matrix& m, uint32_t dim, uint32_t i, uint32_t j) {
    return m[static_cast<size_t>(i) * dim + j];
}

// All shortest paths; false when the zone is empty (a diagonal below <= 0).
inline bool close(Matrix& m, uint32_t dim) {
    std::vector<Bound> d(m.size());
    for (size_t k = 0; k < m.size(); ++k) {
        d[k] = decode(m[k]);
    }
    for (uint32_t k = 0; k < dim; ++k) {
        for (uint32_t i = 0; i < dim; ++i) {
            for (uint32_t j = 0; j < dim; ++j) {
                const Bound through = sum(d[i * dim + k], d[k * dim + j]);
                if (tighter(through, d[i * dim + j])) {
                    d[i * dim + j] = through;
                }
            }
        }
    }
    for (uint32_t i = 0; i < dim; ++i) {
        if (tighter(d[i * dim + i], Bound{false, 0, false})) {
            return false;
        }
    }
    for (size_t k = 0; k < m.size(); ++k) {
        m[k] = encode(d[k]);
    }
    return true;
}

inline bool isClosed(const Matrix& m, uint32_t dim) {
    Matrix copy = m;
    return close(copy, dim) && copy == m;
}

inline Matrix universe(uint32_t dim) {
    Matrix m(static_cast<size_t>(dim) * dim, BOUND_INFINITY);
    for (uint32_t i = 0; i < dim; ++i) {
        at(m, dim, 0, i) = BOUND_LE_ZERO;
        at(m, dim, i, i) = BOUND_LE_ZERO;
    }
    return m;
}

// The finite constraints of a matrix, for points in units of 1/scale: p[i] - p[j] < limit, or
// <= limit when not strict.
struct Constraints {
    struct Entry {
        uint32_t i;
        uint32_t j;
        int64_t limit;
        bool strict;
    };
    std::vector<Entry> entries;

    Constraints(const Matrix& m, uint32_t dim, int64_t scale) {
        for (uint32_t i = 0; i < dim; ++i) {
            for (uint32_t j = 0; j < dim; ++j) {
                const Bound b = decode(at(m, dim, i, j));
                if (!b.infinite) {
                    entries.push_back({i, j, b.constant * scale, b.strict});
                }
            }
        }
    }

    bool contain(const int64_t* p) const {
        for (const Entry& e : entries) {
            const int64_t difference = p[e.i] - p[e.j];
            if (e.strict ? difference >= e.limit : difference > e.limit) {
                return false;
            }
        }
        return true;
    }
};

// Whether the point p (p[0] = 0, coordinates in units of 1/scale) satisfies every constraint.
inline bool contains(const Matrix& m, uint32_t dim, const int64_t* p, int64_t scale) {
    return Constraints(m, dim, scale).contain(p);
}

// Whether the value v (in units of 1/scale) satisfies the raw bound b.
inline bool satisfies(RawBound b, int64_t v, int64_t scale) {
    if (b == BOUND_INFINITY) {
        return true;
    }
    const Bound d = decode(b);
    return d.strict ? v < d.constant * scale : v <= d.constant * scale;
}

// Whether the point p (p[0] = 0, coordinates in units of 1/scale, any
// integer element type) satisfies every constraint of the dim x dim matrix m
// off its diagonal.
template <class Point>
bool containsPoint(const RawBound* m, uint32_t dim, const Point& p, int64_t scale) {
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            const int64_t difference = static_cast<int64_t>(p[i]) - static_cast<int64_t>(p[j]);
            if (i != j && !satisfies(m[static_cast<size_t>(i) * dim + j], difference, scale)) {
                return false;
            }
        }
    }
    return true;
}

// Calls visit(p, scale) for every point of [0, limit + 1]^(dim - 1) whose
// coordinates are multiples of 1/(2 dim), in units of 1/scale with
// scale = 2 dim, counting up from the first clock; p[0] = 0.
template <class Point, class Visit>
void forEachGridPoint(uint32_t dim, int64_t limit, Visit visit) {
    using Value = typename Point::value_type;
    const Value scale = static_cast<Value>(2 * dim);
    const Value top = static_cast<Value>((limit + 1) * scale);
    Point p(dim, 0);
    for (;;) {
        visit(static_cast<const Point&>(p), scale);
        uint32_t c = 1;
        while (c < dim && p[c] == top) {
            p[c++] = 0;
        }
        if (c >= dim) {
            return;
        }
        ++p[c];
    }
}

// Whether the zone a lies inside the zone b: a meets the complement of no constraint of b.
inline bool zoneInside(const Matrix& a, const Matrix& b, uint32_t dim) {
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            const Bound bound = decode(at(b, dim, i, j));
            if (bound.infinite || i == j) {
                continue;
            }
            // Not (x_i - x_j < c) is x_j - x_i <= -c; not (<= c) is x_j - x_i < -c.
            Matrix outside = a;
            RawBound& entry = at(outside, dim, j, i);
            entry = std::min(entry, encode(Bound{false, -bound.constant, !bound.strict}));
            if (close(outside, dim)) {
                return false;
            }
        }
    }
    return true;
}

inline bool zonesMeet(const Matrix& a, const Matrix& b, uint32_t dim) {
    Matrix both = a;
    for (size_t k = 0; k < both.size(); ++k) {
        both[k] = std::min(both[k], b[k]);
    }
    return close(both, dim);
}

using Random = std::mt19937;

inline int64_t uniform(Random& random, int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
}

// A random constraint x_i - x_j bounded by a constant in -limit..limit, respecting x >= 0.
inline Constraint randomConstraint(Random& random, uint32_t dim, int64_t limit) {
    const uint32_t i = static_cast<uint32_t>(uniform(random, 0, dim - 1));
    uint32_t j = static_cast<uint32_t>(uniform(random, 0, dim - 2));
    if (j >= i) {
        ++j;
    }
    const int64_t low = i == 0 ? -limit : (j == 0 ? 0 : -limit);
    const int64_t high = i == 0 ? 0 : limit;
    const int64_t constant = uniform(random, low, high);
    const bool strict = uniform(random, 0, 2) == 0;
    return {static_cast<int32_t>(i), static_cast<int32_t>(j),
            static_cast<RawBound>(2 * constant + (strict ? 0 : 1))};
}

// The universe intersected with n random constraints, not closed. Some constraints come in
// equality pairs so that zero cycles occur.
inline Matrix randomConstraints(Random& random, uint32_t dim, int64_t limit, uint32_t n) {
    Matrix m = universe(dim);
    if (dim < 2) {
        return m;
    }
    for (uint32_t c = 0; c < n; ++c) {
        Constraint k = randomConstraint(random, dim, limit);
        RawBound& entry = at(m, dim, static_cast<uint32_t>(k.i), static_cast<uint32_t>(k.j));
        entry = std::min(entry, k.bound);
        if (uniform(random, 0, 5) == 0) {
            // The mirror constraint makes x_i - x_j = c.
            const RawBound exact = k.bound | 1;
            entry = std::min(entry, exact);
            RawBound& mirror = at(m, dim, static_cast<uint32_t>(k.j), static_cast<uint32_t>(k.i));
            mirror = std::min(mirror, static_cast<RawBound>(2 - exact));
        }
    }
    return m;
}

// The largest magnitude of a finite constant of m.
inline int64_t maxConstant(const Matrix& m) {
    int64_t largest = 0;
    for (RawBound b : m) {
        const Bound d = decode(b);
        if (!d.infinite) {
            largest = std::max(largest, d.constant < 0 ? -d.constant : d.constant);
        }
    }
    return largest;
}

// A random closed non-empty zone whose closed form has constants in -limit..limit only.
inline Matrix randomZone(Random& random, uint32_t dim, int64_t limit) {
    for (;;) {
        const uint32_t n = static_cast<uint32_t>(uniform(random, 0, 2 * dim + 1));
        Matrix m = randomConstraints(random, dim, limit, n);
        if (close(m, dim) && maxConstant(m) <= limit) {
            return m;
        }
    }
}

// The points of [0, limit + 1]^(dim - 1) whose coordinates are multiples of 1/(2 dim), in units
// of 1/scale with scale = 2 dim. Comparing results on these points is a necessary condition for
// equal sets; the grid may miss points far out along clock differences. Point k occupies
// coordinates[k * dim .. k * dim + dim - 1].
struct Grid {
    uint32_t dim;
    int64_t scale;
    int64_t top; // largest coordinate in units
    std::vector<int64_t> coordinates;

    Grid(uint32_t dimension, int64_t limit) : dim(dimension), scale(2 * dimension) {
        top = (limit + 1) * scale;
        forEachGridPoint<std::vector<int64_t>>(
            dim, limit, [this](const std::vector<int64_t>& p, int64_t) {
                coordinates.insert(coordinates.end(), p.begin(), p.end());
            });
    }

    size_t size() const { return coordinates.size() / dim; }
    const int64_t* point(size_t k) const { return coordinates.data() + k * dim; }

    std::vector<bool> members(const Matrix& m) const {
        const Constraints constraints(m, dim, scale);
        std::vector<bool> result(size());
        for (size_t k = 0; k < size(); ++k) {
            result[k] = constraints.contain(point(k));
        }
        return result;
    }
};

inline bool isSubset(const std::vector<bool>& a, const std::vector<bool>& b) {
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k] && !b[k]) {
            return false;
        }
    }
    return true;
}

inline bool isEmpty(const std::vector<bool>& a) {
    for (bool member : a) {
        if (member) {
            return false;
        }
    }
    return true;
}

} // namespace oracle

#endif
