/*
 * Keeps the layers in processing order, each root followed by its children, with an id map
 * alongside. Insert, erase and move calls run fixHierarchy, which attaches or detaches layers by
 * their affectPreviousOnly answer, and repositionChildren, which rebuilds the order from the
 * roots' child lists. clearNextCache drops cached results from an edited layer to the end and sets
 * the keep-results flag again, which viewChanged clears.
 */
#include "engine/LayerStack.h"

#include <algorithm>
#include <set>

#include "engine/LayerTypes.h"

namespace inkwave {

LayerStack::LayerStack() : m_bDirty(false) {}

// Smallest id not held by a layer in m_layers; ids {0, 1, 3} give 2.
int LayerStack::getUniqueLayerID() const {
    std::set<int> used;
    for (const auto& layer : m_layers) used.insert(layer->m_iID);
    int id = 0;
    while (used.count(id)) ++id;
    return id;
}

// Searches by pointer identity, not by id; -1 when the layer is not in the stack.
int LayerStack::positionOf(const std::shared_ptr<Layer>& layer) const {
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    return it == m_layers.end() ? -1 : static_cast<int>(it - m_layers.begin());
}

// An unknown type code leaves the stack unchanged and returns the empty pointer. fixHierarchy may
// attach the new layer as a child before the order is rebuilt.
std::shared_ptr<Layer> LayerStack::appendLayer(int type, int id) {
    std::shared_ptr<Layer> layer = createLayer(type, id);
    if (!layer) return layer;
    m_layers.push_back(layer);
    m_layersByID[layer->m_iID] = layer;
    fixHierarchy();
    repositionChildren();
    return layer;
}

// The new layer first lands right after afterId's position; fixHierarchy and repositionChildren
// then settle its place. The cache is cleared only afterwards, so that it starts from the final
// position.
std::shared_ptr<Layer> LayerStack::insertLayer(int type, int afterId) {
    auto found = m_layersByID.find(afterId);
    if (found == m_layersByID.end()) return std::shared_ptr<Layer>();
    const int position = positionOf(found->second);
    if (position < 0) return std::shared_ptr<Layer>();
    std::shared_ptr<Layer> layer = createLayer(type, -1);
    if (!layer) return layer;
    m_layers.insert(m_layers.begin() + position + 1, layer);
    m_layersByID[layer->m_iID] = layer;
    fixHierarchy();
    repositionChildren();
    clearNextCache(layer, true);
    return layer;
}

void LayerStack::eraseLayer(int id) {
    auto found = m_layersByID.find(id);
    if (found == m_layersByID.end()) return;
    std::shared_ptr<Layer> layer = found->second;
    const int position = positionOf(layer);
    if (position < 0) return;
    // Cleared before the erase, since clearNextCache needs the layer's position in m_layers.
    clearNextCache(layer, true);
    m_layers.erase(m_layers.begin() + position);
    m_layersByID.erase(found);
    if (std::shared_ptr<Layer> parent = layer->m_parent.lock()) {
        clearNextCache(parent, true);
        parent->removeChild(layer);
        fixHierarchy();
        repositionChildren();
    }
}

// A child moves within its parent's list. A root skips back over children to land before the
// previous root: for [A, a1, B], moving B gives [B, A, a1]. The layer's own children are
// regathered after it by repositionChildren.
bool LayerStack::moveLayerUp(int id) {
    std::shared_ptr<Layer> layer = getLayerByID(id);
    if (!layer) return false;
    if (std::shared_ptr<Layer> parent = layer->m_parent.lock()) {
        clearNextCache(parent, true);
        const bool moved = parent->moveChildUp(layer);
        if (moved) repositionChildren();
        return moved;
    }
    const int position = positionOf(layer);
    if (position <= 0) return false;
    m_layers.erase(m_layers.begin() + position);
    int target = position - 1;
    while (target > 0 && hasLiveParent(*m_layers[target])) --target;
    m_layers.insert(m_layers.begin() + target, layer);
    clearNextCache(layer, true);
    repositionChildren();
    return true;
}

// The cache is cleared from the old position, which lies before every layer the move affects. The
// target walks forward past one root: for [A, B, b1, C], moving A inserts it at 1, and
// repositionChildren then gives [B, b1, A, C]. The last layer returns false.
bool LayerStack::moveLayerDown(int id) {
    std::shared_ptr<Layer> layer = getLayerByID(id);
    if (!layer) return false;
    if (std::shared_ptr<Layer> parent = layer->m_parent.lock()) {
        clearNextCache(parent, true);
        const bool moved = parent->moveChildDown(layer);
        if (moved) repositionChildren();
        return moved;
    }
    clearNextCache(layer, true);
    const int position = positionOf(layer);
    if (position < 0 || position + 1 == static_cast<int>(m_layers.size())) return false;
    m_layers.erase(m_layers.begin() + position);
    int target = position;
    const int count = static_cast<int>(m_layers.size());
    while (target < count) {
        const bool root = !hasLiveParent(*m_layers[target]);
        ++target;
        if (root) break;
    }
    m_layers.insert(m_layers.begin() + target, layer);
    repositionChildren();
    return true;
}

// The parameters are stored in both branches. Editing a child clears from its parent and marks the
// parent blend-only; a layer whose new parameters need no full process is marked blend-only too.
bool LayerStack::setLayerParameters(int id, const ParameterMap& parameters) {
    std::shared_ptr<Layer> layer = getLayerByID(id);
    if (!layer) return false;
    if (layer->onlyUnreadParametersChange(parameters)) {
        layer->setParameters(parameters);
        return false;
    }
    const bool full = layer->fullProcess(parameters);
    layer->setParameters(parameters);
    if (std::shared_ptr<Layer> parent = layer->m_parent.lock()) {
        clearNextCache(parent, true);
        parent->m_bBlendOnly = true;
    } else {
        clearNextCache(layer, true);
    }
    if (!full) layer->m_bBlendOnly = true;
    return true;
}

bool LayerStack::fixHierarchy() {
    bool changed = false;
    // Repeats until a whole pass changes nothing, since each attach or detach can change what
    // later layers see.
    for (bool pass = true; pass;) {
        pass = false;
        for (size_t i = 0; i < m_layers.size(); ++i) {
            std::shared_ptr<Layer> layer = m_layers[i];
            if (layer->affectPreviousOnly() && !hasLiveParent(*layer)) {
                // Walks back to the nearest earlier layer that can have children; when there is
                // none, the layer stays a root.
                for (size_t j = i; j-- > 0;) {
                    const std::shared_ptr<Layer>& parent = m_layers[j];
                    if (parent->canHaveChildren() && parent != layer) {
                        // Called while the layer is still a root, because clearNextCache skips
                        // children and would otherwise leave its own cache.
                        clearNextCache(layer, true);
                        parent->addChild(layer);
                        clearNextCache(parent, true);
                        pass = changed = true;
                        break;
                    }
                }
            }
            if (!layer->affectPreviousOnly()) {
                if (std::shared_ptr<Layer> parent = layer->m_parent.lock()) {
                    parent->removeChild(layer);
                    clearNextCache(parent, true);
                    clearNextCache(layer, true);
                    pass = changed = true;
                }
            }
        }
    }
    if (changed) repositionChildren();
    return changed;
}

// Roots keep their relative order, and each is followed by its m_children in that list's order.
void LayerStack::repositionChildren() {
    std::vector<std::shared_ptr<Layer>> ordered;
    ordered.reserve(m_layers.size());
    for (const auto& layer : m_layers) {
        if (hasLiveParent(*layer)) continue;
        ordered.push_back(layer);
        for (const auto& child : layer->m_children) ordered.push_back(child);
    }
    m_layers.swap(ordered);
}

// Only roots from the layer's position to the end are cleared. An unknown layer changes nothing,
// not even the keep-results flag.
void LayerStack::clearNextCache(const std::shared_ptr<Layer>& layer, bool includeSelf) {
    const int position = positionOf(layer);
    if (position < 0) return;
    m_bKeepResults = true;
    for (size_t i = static_cast<size_t>(position); i < m_layers.size(); ++i) {
        const std::shared_ptr<Layer>& l = m_layers[i];
        if (hasLiveParent(*l)) continue;
        if (!includeSelf && l == layer) continue;
        l->clearCache();
    }
}

void LayerStack::clearCache() {
    for (const auto& layer : m_layers) layer->clearCache();
}

void LayerStack::viewChanged() {
    clearCache();
    m_bKeepResults = false;
}

// New project parameters make every cached result stale.
void LayerStack::setParameters(const ParameterMap& parameters) {
    m_parameters = parameters;
    clearCache();
}

std::shared_ptr<Layer> LayerStack::getLayer(int position) const {
    if (position < 0 || position >= static_cast<int>(m_layers.size())) return std::shared_ptr<Layer>();
    return m_layers[static_cast<size_t>(position)];
}

std::shared_ptr<Layer> LayerStack::getLayerByID(int id) const {
    auto found = m_layersByID.find(id);
    return found == m_layersByID.end() ? std::shared_ptr<Layer>() : found->second;
}

// Marks the stack dirty; the project's own parameters stay.
void LayerStack::clear() {
    clearCache();
    m_layers.clear();
    m_layersByID.clear();
    m_bDirty = true;
}

// Sums over roots only, invisible ones included.
int LayerStack::getRequiredSteps() const {
    int steps = 0;
    for (const auto& layer : m_layers)
        if (!hasLiveParent(*layer)) steps += layer->getRequiredSteps();
    return steps;
}

bool LayerStack::multiPass() const {
    for (const auto& layer : m_layers)
        if (!hasLiveParent(*layer) && layer->visible() && layer->getRequiredSteps() > 1) return true;
    return false;
}

bool LayerStack::hasStyleLayers() const {
    // Children count here as well as roots.
    for (const auto& layer : m_layers)
        if (layer->m_iType == layertype::kImageStyle) return true;
    return false;
}

bool LayerStack::hasUmbrafold() const {
    for (const auto& layer : m_layers)
        if (layer->m_iType == layertype::kImageUmbrafold) return true;
    return false;
}

bool LayerStack::canModifyViewPosition() const {
    // Only a visible root of the scene or scene-transition type lets the view position be changed.
    for (const auto& layer : m_layers)
        if (!hasLiveParent(*layer) && layer->visible() &&
            (layer->m_iType == layertype::kImageScene || layer->m_iType == layertype::kImageSceneTransition))
            return true;
    return false;
}

}  // namespace inkwave
