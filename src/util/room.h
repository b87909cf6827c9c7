#pragma once
// Room in a list kept from turn to turn for at least `needed` entries,
// grown by doubling as push_back grows it. A reserve alone takes only the
// room asked for, so a list that grows by a few entries a turn would take
// the heap every turn.

#include <algorithm>
#include <cstddef>
#include <vector>

template <class T>
void makeRoom(std::vector<T>& list, std::size_t needed) {
    if (list.capacity() < needed)
        list.reserve(std::max(needed, 2 * list.capacity()));
}
