#include "engine/ui/UiRuntime.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/assets/FontLibrary.h"
#include "engine/assets/RuntimeTextures.h"
#include "engine/assets/SkeletonCache.h"
#include "engine/assets/SpriteCache.h"
#include "engine/assets/Template.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {
DrawCommand MakeCommand(DrawCommand::Kind kind) {
    DrawCommand c;
    c.kind = kind;
    return c;
}
// The runtime's whole class-wide state; ResetAll assigns a fresh one.
struct RuntimeState {
    Vec2i screen{1080, 1920};
    UiRuntime::Measurer measurer;
    std::vector<UiRuntime::DrawItem> items;
    uint64_t itemsVersion = 0;  // the scene version the items were collected at
    uint64_t layoutCount = 1;   // layouts run so far
    uint64_t itemsLayout = 0;   // the layout the items were collected after
    uint64_t builds = 0;        // times the items were collected
    // The hit test's view: the items that were raycast targets (filtered from the build
    // `targetsBuild`, while the raycast flags had changed `targetsFlags` times); the scene
    // changes up to `hitVersion` were checked and touch no raycast target. `walked` counts
    // the objects those checks visited since the items were collected.
    std::vector<UiRuntime::DrawItem> targets;
    uint64_t targetsBuild = 0;
    uint64_t targetsFlags = 0;
    uint64_t hitVersion = 0;
    size_t walked = 0;
    struct Ticker {
        void* key = nullptr;
        std::function<void(float)> tick;
        std::function<bool()> wantsFrames;
    };
    std::vector<Ticker> tickers;
    uint64_t drawLists = 0;
};
RuntimeState g_state;

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

struct WalkState {
    float alpha = 1;
    bool clipped = false;
    Rect clip;
    bool blocks = true;
};

// Applies what an object itself contributes (group alpha, mask) to the state below it.
void Enter(const GameObject& o, WalkState& s) {
    if (auto* g = o.GetComponent<CanvasGroup>(); g && g->Enabled()) {
        if (g->ignoreParentGroups) s.alpha = g->alpha;
        else s.alpha *= g->alpha;
        if (!g->blocksRaycasts) s.blocks = false;
    }
    if (auto* m = o.GetComponent<RectMask2D>(); m && m->Enabled()) {
        if (auto* rt = o.rectTransform()) {
            Rect r = rt->WorldRect();
            s.clip = s.clipped ? Intersect(s.clip, r) : r;
            s.clipped = true;
        }
    }
}

void Collect(const GameObject& o, WalkState s, bool isGroupRoot, std::vector<UiRuntime::DrawItem>& out,
             std::vector<Selectable*>& selectables) {
    if (!isGroupRoot)
        if (auto* c = o.GetComponent<Canvas>(); c && c->Enabled() && c->overrideSorting)
            return;  // drawn in its own group
    Enter(o, s);
    for (const auto& comp : o.Components()) {
        if (!comp->Enabled()) continue;
        if (auto* g = dynamic_cast<Graphic*>(comp.get()))
            out.push_back({g, s.clip, s.clipped, s.alpha, s.blocks, nullptr});
        else if (auto* sel = dynamic_cast<Selectable*>(comp.get())) selectables.push_back(sel);
    }
    for (GameObject* ch : o.Children())
        if (ch->ActiveSelf() && !ch->IsDestroyed()) Collect(*ch, s, false, out, selectables);
}

void FindGroups(GameObject& o, std::vector<Canvas*>& groups) {
    if (!o.ActiveSelf() || o.IsDestroyed()) return;
    if (auto* c = o.GetComponent<Canvas>(); c && c->Enabled() && c->IsSortingGroup()) groups.push_back(c);
    for (GameObject* ch : o.Children()) FindGroups(*ch, groups);
}

void RebuildItems() {
    g_state.items.clear();
    std::vector<Canvas*> groups;
    for (GameObject* r : Scene::Roots()) FindGroups(*r, groups);
    std::stable_sort(groups.begin(), groups.end(), [](Canvas* a, Canvas* b) {
        int oa = a->IsRootCanvas() && !a->overrideSorting ? a->sortingOrder : a->sortingOrder;
        int ob = b->IsRootCanvas() && !b->overrideSorting ? b->sortingOrder : b->sortingOrder;
        return oa < ob;
    });
    std::vector<Selectable*> selectables;
    for (Canvas* c : groups) {
        // The state inherited from above the group root.
        std::vector<const GameObject*> chain;
        for (GameObject* p = c->gameObject()->Parent(); p; p = p->Parent()) chain.push_back(p);
        WalkState s;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) Enter(**it, s);
        Collect(*c->gameObject(), s, true, g_state.items, selectables);
    }
    std::unordered_map<const Graphic*, size_t> index;
    for (size_t i = 0; i < g_state.items.size(); ++i) index[g_state.items[i].graphic] = i;
    for (Selectable* sel : selectables) {
        if (!sel->targetGraphic) continue;
        auto it = index.find(sel->targetGraphic);
        if (it != index.end()) g_state.items[it->second].tint = sel;
    }
    g_state.itemsVersion = Scene::Version();
    g_state.itemsLayout = g_state.layoutCount;
    ++g_state.builds;
    g_state.hitVersion = g_state.itemsVersion;
    g_state.walked = 0;
}

// Whether a change in the active subtree of `o` leaves the hit test's answer as its
// targets give it: nothing there is an enabled raycast target. Inactive parts need no look
// (the hit test skips what is inactive now, and activating it is a change of its own).
// False also when the look would cost more than a new build.
bool LeavesHitTestAlone(const GameObject& o, size_t budget) {
    if (++g_state.walked > budget) return false;
    for (const auto& comp : o.Components()) {
        if (!comp->Enabled()) continue;
        if (auto* g = dynamic_cast<const Graphic*>(comp.get()); g && g->raycastTarget) return false;
    }
    for (int i = 0; i < o.ChildCount(); ++i) {
        const GameObject& child = *o.Child(i);
        if (child.ActiveSelf() && !LeavesHitTestAlone(child, budget)) return false;
    }
    return true;
}

bool HitTestStillValid() {
    if (g_state.itemsLayout != g_state.layoutCount) return false;
    if (g_state.targetsBuild == g_state.builds && g_state.targetsFlags != RaycastFlag::Changes()) return false;
    if (g_state.hitVersion != Scene::Version()) {
        std::vector<GameObject*> changed;
        if (!Scene::ChangedSince(g_state.hitVersion, changed)) return false;
        // A build visits every object: checking more than about as many is no saving.
        const size_t budget = std::max<size_t>(256, g_state.items.size());
        for (GameObject* o : changed)
            if (o->InScene() && o->ActiveInHierarchy() && !LeavesHitTestAlone(*o, budget)) return false;
        g_state.hitVersion = Scene::Version();
    }
    return true;
}

// Post-order: fitters of children first so groups see their final sizes.
void RunLayoutComponents(GameObject& o) {
    if (!o.ActiveSelf() || o.IsDestroyed()) return;
    Transform& t = o.transform();
    if (!t.IsDirty() && !t.IsDirtySubtree()) return;
    for (GameObject* ch : o.Children()) RunLayoutComponents(*ch);
    for (const auto& c : o.Components()) {
        if (!c->Enabled()) continue;
        if (auto* f = dynamic_cast<ContentSizeFitter*>(c.get())) f->Apply();
    }
    for (const auto& c : o.Components()) {
        if (!c->Enabled()) continue;
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get())) g->Apply();
    }
}
}  // namespace

Vec2i UiRuntime::ScreenSize() { return g_state.screen; }

void UiRuntime::SetMeasurer(Measurer measurer) { g_state.measurer = std::move(measurer); }

void UiRuntime::Layout(Vec2i screen) {
    if (screen.x <= 0 || screen.y <= 0) screen = g_state.screen;
    if (!(screen == g_state.screen) || !(RectTransform::ScreenRect() == Rect{0, 0, float(screen.x), float(screen.y)})) {
        g_state.screen = screen;
        RectTransform::SetScreenRect({0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)});
        for (GameObject* r : Scene::Roots()) r->MarkLayoutDirty();
    }
    auto roots = Scene::Roots();
    // Fitters and groups first (they read sizes lazily and write rectangles), then one
    // resolution of everything still dirty.
    for (GameObject* r : roots) RunLayoutComponents(*r);
    for (GameObject* r : roots) r->transform().ResolveSubtree();
    ++g_state.layoutCount;
}

void UiRuntime::Update(float dt) {
    auto tickers = g_state.tickers;
    for (auto& entry : tickers) {
        // A ticker removed by an earlier one during this update must not run.
        void* key = entry.key;
        const auto& live = g_state.tickers;
        bool still = std::any_of(live.begin(), live.end(), [key](const auto& p) { return p.key == key; });
        if (still && entry.tick) entry.tick(dt);
    }
}

bool UiRuntime::HasTickers() {
    return std::any_of(g_state.tickers.begin(), g_state.tickers.end(),
                       [](const auto& t) { return !t.wantsFrames || t.wantsFrames(); });
}

uint64_t UiRuntime::DrawListCount() { return g_state.drawLists; }

void UiRuntime::AddTicker(void* key, std::function<void(float)> tick, std::function<bool()> wantsFrames) {
    RemoveTicker(key);
    g_state.tickers.push_back({key, std::move(tick), std::move(wantsFrames)});
}

void UiRuntime::RemoveTicker(void* key) {
    std::erase_if(g_state.tickers, [&](const auto& p) { return p.key == key; });
}

void UiRuntime::Dispatch(const InputEvent& event) { EventSystem::Dispatch(event); }

const std::vector<UiRuntime::DrawItem>& UiRuntime::DrawOrder() {
    if (g_state.itemsVersion != Scene::Version() || g_state.itemsLayout != g_state.layoutCount) RebuildItems();
    return g_state.items;
}

const std::vector<UiRuntime::DrawItem>& UiRuntime::HitTestOrder() {
    if (!HitTestStillValid()) RebuildItems();
    if (g_state.targetsBuild != g_state.builds) {
        g_state.targets.clear();
        for (const auto& item : g_state.items)
            if (item.graphic->raycastTarget && item.blocksRaycasts) g_state.targets.push_back(item);
        g_state.targetsBuild = g_state.builds;
        g_state.targetsFlags = RaycastFlag::Changes();
    }
    return g_state.targets;
}

uint64_t UiRuntime::DrawOrderBuilds() { return g_state.builds; }

void UiRuntime::BuildDrawList(DrawList& list) {
    ++g_state.drawLists;
    const auto& items = DrawOrder();
    bool clipOpen = false;
    Rect openClip;
    for (const auto& item : items) {
        if (!item.graphic->gameObject() || item.graphic->gameObject()->IsDestroyed()) continue;
        if (item.clipped != clipOpen || (item.clipped && !(item.clip == openClip))) {
            if (clipOpen) list.commands.push_back(MakeCommand(DrawCommand::Kind::PopClip));
            clipOpen = item.clipped;
            if (clipOpen) {
                DrawCommand push = MakeCommand(DrawCommand::Kind::PushClip);
                push.rect = item.clip;
                openClip = item.clip;
                list.commands.push_back(std::move(push));
            }
        }
        if (item.clipped && (item.clip.w <= 0 || item.clip.h <= 0)) continue;
        size_t before = list.commands.size();
        item.graphic->Draw(list, item.alpha);
        if (item.tint) {
            Color t = item.tint->CurrentTint();
            for (size_t i = before; i < list.commands.size(); ++i) {
                auto& c = list.commands[i];
                // A text's runs and its command's colour multiply when drawn: tint one of them.
                if (c.kind == DrawCommand::Kind::Text)
                    for (auto& r : c.runs)
                        r.color = {r.color.r * t.r, r.color.g * t.g, r.color.b * t.b, r.color.a * t.a};
                else c.color = {c.color.r * t.r, c.color.g * t.g, c.color.b * t.b, c.color.a * t.a};
                for (auto& v : c.vertices)
                    v.color = {v.color.r * t.r, v.color.g * t.g, v.color.b * t.b, v.color.a * t.a};
            }
        }
    }
    if (clipOpen) list.commands.push_back(MakeCommand(DrawCommand::Kind::PopClip));
}

void UiRuntime::Frame(DrawList& list) {
    Layout(g_state.screen);
    BuildDrawList(list);
}

Vec2 UiRuntime::MeasureText(const std::string& fontFile, float size, const std::string& text, float wrap) {
    if (g_state.measurer) return g_state.measurer(fontFile, size, text, wrap);
    // Estimate: Latin glyphs about half an em wide, CJK (multi-byte) glyphs a full em.
    float lineW = 0, maxW = 0;
    int lines = text.empty() ? 0 : 1;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += n;
        if (c == '\n') {
            maxW = std::max(maxW, lineW);
            lineW = 0;
            ++lines;
            continue;
        }
        float w = size * (n == 1 ? 0.55f : 1.f);
        if (wrap > 0 && lineW + w > wrap && lineW > 0) {
            maxW = std::max(maxW, lineW);
            lineW = 0;
            ++lines;
        }
        lineW += w;
    }
    maxW = std::max(maxW, lineW);
    return {maxW, lines * size * 1.2f};
}

std::optional<Vec2> UiRuntime::ResolvePath(const std::string& suffix) {
    GameObject* o = Scene::FindByPathSuffix(suffix);
    if (!o) return std::nullopt;
    if (auto* rt = o->rectTransform()) {
        Rect r = rt->GetRect();
        return rt->TransformPoint(r.Center());
    }
    return o->transform().Position().XY();
}

void UiRuntime::ResetAll() {
    EventSystem::Reset();
    Scene::Reset();
    TemplateCache::Reset();
    SpriteCache::Reset();
    FontLibrary::Reset();
    RuntimeTextures::Reset();
    SkeletonCache::Reset();
    g_state = RuntimeState{};
    RectTransform::SetScreenRect({0, 0, 1080, 1920});
}

}  // namespace engine
