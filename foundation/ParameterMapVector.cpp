/*
 * Implements the descriptor-list view. Constructors set at most one of the two list pointers.
 * Every element read goes through shiftedIndex, so an active range offsets the indices. The edit
 * methods write to the viewed list itself. -1 in both range fields means no range.
 */
#include "foundation/ParameterMapVector.h"

#include <algorithm>

namespace nk {

// Returned by reference for each element that is not a map and by views without a list.
ParameterMap ParameterMapVector::m_emptyParameterMap;
std::vector<ParameterMap> ParameterMapVector::m_tempMapVec;

ParameterMapVector::ParameterMapVector() : m_pMapVec(nullptr), m_pAnyVec(nullptr), m_iFirst(-1), m_iEnd(-1) {}

ParameterMapVector::ParameterMapVector(std::vector<ParameterMap>& list)
    : m_pMapVec(&list), m_pAnyVec(nullptr), m_iFirst(-1), m_iEnd(-1) {}

// The view never writes through a list it was given read only unless the
// caller uses the non-const element access; the const_cast only lets one
// view type serve both.
ParameterMapVector::ParameterMapVector(const std::vector<ParameterMap>& list)
    : m_pMapVec(const_cast<std::vector<ParameterMap>*>(&list)), m_pAnyVec(nullptr), m_iFirst(-1), m_iEnd(-1) {}

ParameterMapVector::ParameterMapVector(std::vector<std::any>& list)
    : m_pMapVec(nullptr), m_pAnyVec(&list), m_iFirst(-1), m_iEnd(-1) {}

ParameterMapVector::ParameterMapVector(const std::vector<std::any>& list)
    : m_pMapVec(nullptr), m_pAnyVec(const_cast<std::vector<std::any>*>(&list)), m_iFirst(-1), m_iEnd(-1) {}

ParameterMapVector::ParameterMapVector(const std::string& key, const ParameterMap& map) : ParameterMapVector() {
    const auto it = map.find(key);
    // A value of any other type under the key leaves the view without a list, size 0.
    if (it != map.end()) *this = ParameterMapVector(it->second);
}

ParameterMapVector::ParameterMapVector(const std::any& value) : ParameterMapVector() {
    // The view points into the std::any's own storage, so that value must stay in place and keep
    // its type while the view is used.
    if (const auto* maps = std::any_cast<std::vector<ParameterMap>>(&value))
        m_pMapVec = const_cast<std::vector<ParameterMap>*>(maps);
    else if (const auto* anys = std::any_cast<std::vector<std::any>>(&value))
        m_pAnyVec = const_cast<std::vector<std::any>*>(anys);
}

int ParameterMapVector::internalSize() const {
    if (m_pMapVec) return static_cast<int>(m_pMapVec->size());
    if (m_pAnyVec) return static_cast<int>(m_pAnyVec->size());
    return 0;
}

int ParameterMapVector::size() const {
    const int whole = internalSize();
    // Example: first 3 and end 7 over ten elements give size 4. If the list has since shrunk below
    // first, the whole size is reported.
    if (hasRange() && m_iFirst <= whole) return m_iEnd - m_iFirst;
    return whole;
}

int ParameterMapVector::shiftedIndex(int index) const {
    // The index is not checked against size(); callers keep it in 0..size()-1.
    if (hasRange() && m_iFirst < internalSize()) return index + m_iFirst;
    return index;
}

const ParameterMap& ParameterMapVector::get(int index) const {
    const int i = shiftedIndex(index);
    if (m_pMapVec) return (*m_pMapVec)[i];
    if (m_pAnyVec) {
        if (const ParameterMap* m = std::any_cast<ParameterMap>(&(*m_pAnyVec)[i])) return *m;
        return m_emptyParameterMap;
    }
    return m_emptyParameterMap;
}

ParameterMap& ParameterMapVector::operator[](int index) {
    const int i = shiftedIndex(index);
    if (m_pMapVec) return (*m_pMapVec)[i];
    if (m_pAnyVec) {
        if (ParameterMap* m = std::any_cast<ParameterMap>(&(*m_pAnyVec)[i])) return *m;
        return m_emptyParameterMap;
    }
    return m_emptyParameterMap;
}

void ParameterMapVector::setRange(int first, int last) {
    const int shown = size();
    const int whole = internalSize();
    const int newFirst = std::clamp(first, 0, shown);
    int limit = whole;
    if (m_iEnd != -1 && newFirst <= whole) limit = m_iEnd - newFirst;
    if (limit < 0) limit = 0;
    int newEnd = std::clamp(last, 0, limit);
    int f = newFirst;
    if (f >= newEnd) f = newEnd = 0;
    m_iFirst = f;
    m_iEnd = newEnd;
}

void ParameterMapVector::append(const ParameterMapVector& other) {
    if (!m_pMapVec && !m_pAnyVec) return;
    const int n = other.size();
    for (int i = 0; i < n; ++i) {
        // Copied before pushing because other may view this same list, and growing it could move
        // the element being read.
        const ParameterMap copy = other.get(i);
        if (m_pMapVec)
            m_pMapVec->push_back(copy);
        else
            m_pAnyVec->push_back(copy);
    }
}

void ParameterMapVector::insert(const ParameterMap& descriptor, int pos) {
    if (!m_pMapVec && !m_pAnyVec) return;
    const int n = size();
    // pos indexes the whole list and is not shifted by the range; an out-of-range pos goes to
    // size(), capped by the whole list's length.
    if (pos < 0 || pos > n) pos = n;
    pos = std::min(pos, internalSize());
    if (m_pMapVec)
        m_pMapVec->insert(m_pMapVec->begin() + pos, descriptor);
    else
        m_pAnyVec->insert(m_pAnyVec->begin() + pos, std::any(descriptor));
}

ParameterMapVector::operator const std::vector<ParameterMap>&() const {
    if (m_pMapVec) return *m_pMapVec;
    // Every call rebuilds m_tempMapVec, so a reference kept from an earlier conversion of any view
    // then shows the new contents.
    std::vector<ParameterMap> copies;
    const int n = size();
    copies.reserve(n);
    for (int i = 0; i < n; ++i) copies.push_back(get(i));
    m_tempMapVec.swap(copies);
    return m_tempMapVec;
}

}  // namespace nk

