// The parallel walk of the cell kernels: several table structures whose
// values carry the position index of their cells are walked variable by
// variable, and the step of the kernel runs on each tuple of cell
// positions at the last variable.
//
// The first structure drives the walk: at each variable its i-th value is
// paired with the i-th value of every other structure, or with that
// structure's last value once it has no more (so that a one-value variable
// serves all values of the driver, which is how a variable is summed out
// or a single base value serves every numerator). A structure whose
// variable has no value at all ends that branch of the walk. Positions
// are stride x index summed over the variables, computed once per value
// before the walk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/table.h"

namespace cellwalk {

template <std::size_t N>
class walker {
public:
    // False when the structures do not have the same number of variables.
    explicit walker(const std::array<const zt_table*, N>& tables) {
        levels_ = tables[0]->variables.size();
        for (std::size_t k = 0; k < N; ++k) {
            if (tables[k]->variables.size() != levels_) {
                fits_ = false;
                return;
            }
        }
        offsets_.resize(N * levels_);
        for (std::size_t k = 0; k < N; ++k) {
            for (std::size_t l = 0; l < levels_; ++l) {
                const zt_variable& v = tables[k]->variables[l];
                auto& out = offsets_[k * levels_ + l];
                out.reserve(v.values.size());
                for (const auto& value : v.values) {
                    out.push_back(static_cast<std::int64_t>(v.stride) * value.index);
                }
            }
        }
    }
    bool fits() const { return fits_; }
    std::size_t levels() const { return levels_; }

    // step(positions, i) at the last variable, i the driver's value number
    // there; enter(level, i) before the walk goes below the driver's i-th
    // value of a variable that is not the last.
    template <class Step, class Enter>
    void run(Step& step, Enter& enter) const {
        if (!fits_ || levels_ == 0) return;
        std::array<std::int64_t, N> base{};
        descend(0, base, step, enter);
    }
    template <class Step>
    void run(Step& step) const {
        auto none = [](std::size_t, std::size_t) {};
        run(step, none);
    }

private:
    const std::vector<std::int64_t>& at(std::size_t k, std::size_t l) const { return offsets_[k * levels_ + l]; }

    template <class Step, class Enter>
    void descend(std::size_t level, const std::array<std::int64_t, N>& base, Step& step, Enter& enter) const {
        std::array<const std::vector<std::int64_t>*, N> off;
        for (std::size_t k = 0; k < N; ++k) {
            off[k] = &at(k, level);
            if (off[k]->empty()) return;
        }
        const std::size_t count = off[0]->size();
        const bool last = level + 1 == levels_;
        std::array<std::int64_t, N> pos;
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t k = 0; k < N; ++k) {
                const auto& o = *off[k];
                pos[k] = base[k] + o[i < o.size() ? i : o.size() - 1];
            }
            if (last) {
                step(pos, i);
            } else {
                enter(level, i);
                descend(level + 1, pos, step, enter);
            }
        }
    }

    std::size_t levels_ = 0;
    bool fits_ = true;
    std::vector<std::vector<std::int64_t>> offsets_;
};

}  // namespace cellwalk
