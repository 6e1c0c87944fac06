#pragma once

#include <any>
#include <string>
#include <vector>

#include "foundation/ParameterMap.h"

namespace nk {

// A non-owning view over one descriptor list, held either as maps or as
// std::any values holding maps, optionally limited to a sub-range. The list
// must outlive the view. Elements that are not maps read as the shared empty
// map, which callers must not write into.
class ParameterMapVector {
public:
    ParameterMapVector();
    ParameterMapVector(std::vector<ParameterMap>& list);
    ParameterMapVector(const std::vector<ParameterMap>& list);
    ParameterMapVector(std::vector<std::any>& list);
    ParameterMapVector(const std::vector<std::any>& list);
    // The list stored under `key`: a vector of maps, else a vector of any,
    // else no list.
    ParameterMapVector(const std::string& key, const ParameterMap& map);
    // The same test on a bare value.
    ParameterMapVector(const std::any& value);

    const ParameterMap& get(int index) const;
    const ParameterMap& operator[](int index) const { return get(index); }
    ParameterMap& operator[](int index);

    int size() const;
    int internalSize() const;
    bool empty() const { return size() == 0; }
    void setRange(int first, int last);

    // Appends copies of what `other` shows at the end of this view's list.
    void append(const ParameterMapVector& other);
    // Inserts a copy at `pos`; a position outside 0..size goes to the end.
    void insert(const ParameterMap& descriptor, int pos);

    // The list itself for a view over maps (whole, range ignored); otherwise
    // the shared m_tempMapVec refilled with copies of what the view shows,
    // which the next such conversion of any view overwrites.
    operator const std::vector<ParameterMap>&() const;

    std::vector<ParameterMap>* mapList() const { return m_pMapVec; }
    std::vector<std::any>* anyList() const { return m_pAnyVec; }
    int rangeFirst() const { return m_iFirst; }
    int rangeEnd() const { return m_iEnd; }

    static ParameterMap m_emptyParameterMap;
    static std::vector<ParameterMap> m_tempMapVec;

private:
    bool hasRange() const { return m_iFirst != -1 && m_iEnd != -1; }
    int shiftedIndex(int index) const;

    std::vector<ParameterMap>* m_pMapVec;
    std::vector<std::any>* m_pAnyVec;
    int m_iFirst;
    int m_iEnd;
};

}  // namespace nk
