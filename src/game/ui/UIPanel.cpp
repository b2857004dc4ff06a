/*
 * Handles a panel's events, closing, backdrop and scale effects. A close click either shrinks
 * BgItem first or goes straight to Close, and both paths end in UISystem::ClosePanel, so hiding is
 * left to the manager. Callbacks that run later hold an ObjectRef or the panel type instead of a
 * raw pointer and look the target up again, because it may be gone by then.
 */
#include "game/ui/UIPanel.h"

#include "engine/ui/Graphic.h"
#include "game/core/Global.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UIHelper.h"
#include "game/ui/UIRoot.h"
#include "game/ui/UISystem.h"
#include "tween/TweenManager.h"

namespace game {

// Disable mirrors this order, so the handlers are registered only while the base is enabled.
void UIBaseView::Enable() {
    UIBaseComp::Enable();
    RegisterEvents();
}

void UIBaseView::Disable() {
    UnregisterEvents();
    UIBaseComp::Disable();
}

void UIPanel::OnClickClose() {
    if (BgItem.Get()) DoScale();
    else Close();
}

void UIPanel::Close() {
    if (UISystem* ui = UISystem::Ins()) ui->ClosePanel(PanelType, false);
}

void UIPanel::DoScale() {
    engine::GameObject* item = BgItem.Get();
    // Without an item no tween would run, and so no completion would close the panel; it closes
    // here at once.
    if (!item) {
        Close();
        return;
    }
    engine::ObjectRef ref(item);
    const UIPanelType type = PanelType;
    tween::TweenManager::To(
        [ref] {
            auto* o = ref.Get();
            return o ? o->transform().LocalScale() : engine::Vec3{};
        },
        [ref](engine::Vec3 s) {
            if (auto* o = ref.Get()) o->transform().SetLocalScale(s);
        },
        engine::Vec3{0, 0, 0}, 0.3f, {item, 1})
        .SetEase(tween::Ease::InBack)
        // The panel may be destroyed before the tween ends; close through the manager by type.
        .OnComplete([type] {
            if (UISystem* ui = UISystem::Ins()) ui->ClosePanel(type, false);
        });
}

void UIPanel::CheckBlackBg() {
    // One of the three flags is enough for a backdrop. The default IsBlackBg reads Layer, so Layer
    // must be set before this call.
    if (!IsBlackBg() && !IsBgClose() && !IsPenetrate()) return;
    engine::GameObject* panelNode = node();
    if (!panelNode) return;
    engine::GameObject* bg = engine::Scene::Create("BlackBg", nullptr, true);
    UIHelper::SetUIPanelParent(panelNode, bg);
    engine::Image* image = UIHelper::CheckBlackBg(bg, IsBlackBg() ? BlackBgAlpha : 0.f);
    image->raycastTarget = IsClickBlackBg();
    bg->rectTransform()->SetSizeDelta({static_cast<float>(UIRoot::Width), static_cast<float>(UIRoot::Height)});
    if (IsBgClose()) {
        const UIPanelType type = PanelType;
        UIClickListener::Get(bg, [type](engine::PointerEventData&) {
            UISystem* ui = UISystem::Ins();
            if (UIPanel* panel = ui ? ui->GetPanel(type) : nullptr) panel->OnClickClose();
        });
    }
    // As first sibling the backdrop is drawn behind the panel's other content and does not take
    // the clicks meant for it.
    bg->SetAsFirstSibling();
    goBlackBg = bg;
}

void UIPanel::InitBackgroundSize(const std::string& path) {
    engine::RectTransform* rect = FindRect(path);
    if (!rect) return;
    // Only widens: with a UI width of 1080, a rectangle of 900 becomes 1080 and one of 1200 stays.
    if (rect->Width() < static_cast<float>(UIRoot::Width)) rect->SetWidth(static_cast<float>(UIRoot::Width));
}

void UIBasePanel<void>::DOScale(engine::RectTransform* item, float scaleValue, float time,
                                std::function<void()> callback) {
    if (!item) return;
    engine::ObjectRef ref(item->gameObject());
    auto t = tween::TweenManager::To(
        [ref] {
            auto* o = ref.Get();
            return o ? o->transform().LocalScale() : engine::Vec3{};
        },
        [ref](engine::Vec3 s) {
            if (auto* o = ref.Get()) o->transform().SetLocalScale(s);
        },
        engine::Vec3{scaleValue, scaleValue, scaleValue}, time, {item->gameObject(), 1});
    t.SetEase(tween::Ease::OutBack);
    // Calling an empty std::function throws, so it is attached only when set.
    if (callback) t.OnComplete(std::move(callback));
}

}  // namespace game
