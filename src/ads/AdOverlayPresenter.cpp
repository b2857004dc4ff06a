/*
 * Draws a playing video advert and a banner as overlays built from templates, and passes presses
 * on them back as control callbacks. Each Show method hides the overlay of its kind, stores the
 * new controls, builds the template, wires its buttons and draws the first view; Update then
 * redraws from a fresh view. Nothing here measures time or decides what a press means: the drawing
 * depends on the view passed in. The video overlay also listens for keys while it is up, answering
 * them from the last view drawn. Hiding an overlay drops its controls, so callbacks run from a
 * copy.
 */
#include "ads/AdOverlayPresenter.h"

#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/assets/Template.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace ads {

namespace {

// Passes a null root through as null, so the helpers below need a single check for a missing root
// or child.
engine::GameObject* Child(engine::GameObject* root, const std::string& path) {
    return root ? root->Find(path) : nullptr;
}

// A missing object or text component is skipped silently, so a template may leave out a label; a
// missing button, by contrast, is logged by OnClick.
void SetText(engine::GameObject* root, const std::string& path, const std::string& text) {
    if (auto* o = Child(root, path))
        if (auto* t = o->GetComponent<engine::Text>()) t->SetText(text);
}

void SetActive(engine::GameObject* root, const std::string& path, bool active) {
    if (auto* o = Child(root, path)) o->SetActive(active);
}

// The root must not be null, since the error message reads its name. Listeners add up on a button,
// so this is called once per freshly built overlay and not on redraws.
void OnClick(engine::GameObject* root, const std::string& path, std::function<void()> action) {
    auto* o = Child(root, path);
    auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!button) {
        engine::Log::Error("advert overlay \"" + root->Name() + "\": no button \"" + path + "\"");
        return;
    }
    button->onClick.AddListener([action = std::move(action)] {
        if (action) action();
    });
}

// A soft colour of the generated picture: hue from the seed, light and muted.
engine::Color Tint(uint32_t seed, int i, float lightness) {
    // Each index reads the seed from 5 bits further up, giving several hues from one seed; it must
    // stay at 6 or below to keep the shift under 32 bits. Seed 200 with index 0 gives 200 degrees,
    // so hue is 3.33 and x is 0.67: case 3, green 0.67 and blue 1.
    const float hue = static_cast<float>((seed >> (i * 5)) % 360u) / 60.f;
    const float x = 1 - std::fabs(std::fmod(hue, 2.f) - 1);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
        case 0: r = 1, g = x; break;
        case 1: r = x, g = 1; break;
        case 2: g = 1, b = x; break;
        case 3: g = x, b = 1; break;
        case 4: r = x, b = 1; break;
        default: r = 1, b = x; break;
    }
    // Squeezes a channel into a muted range: 0.35 to 0.8 at lightness 0, 0.39 to 0.75 at 0.2, and
    // a flat 0.55 grey at 1.
    auto mix = [lightness](float c) { return 0.35f + 0.45f * c * (1 - lightness) + 0.2f * lightness; };
    return {mix(r), mix(g), mix(b), 1};
}

// Calls a copy: the control may hide the overlay, which drops the controls it runs from.
void Call(const std::function<void()>& control) {
    auto copy = control;
    if (copy) copy();
}

}  // namespace

// The key listener holds this object's address, so it has to be removed before the object goes.
AdOverlayPresenter::~AdOverlayPresenter() {
    if (_keyListener) engine::EventSystem::RemoveKeyListener(_keyListener);
    engine::GameObject::Destroy(_video.Get());
    engine::GameObject::Destroy(_banner.Get());
}

// Gives an empty string for a missing object or component as well as for an empty label; callers
// can't tell these apart.
std::string AdOverlayPresenter::TextOf(engine::GameObject* root, const std::string& path) {
    auto* o = Child(root, path);
    auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->GetText() : std::string();
}

// ---- video -----------------------------------------------------------------------------

void AdOverlayPresenter::ShowVideo(const VideoView& view, VideoControls controls) {
    // Must come before the controls are stored, because hiding clears them. It also removes the
    // previous key listener, so at most one is registered.
    HideVideo();
    _videoControls = std::move(controls);
    engine::GameObject* root = engine::TemplateCache::Instantiate(kVideoTemplate).object;
    if (!root) {
        engine::Log::Error(std::string("advert overlay: the template ") + kVideoTemplate + " cannot be built");
        return;
    }
    _video = root;
    // The controls are read when pressed: the overlay may outlive a Show's copy.
    OnClick(root, "CloseBtn", [this] { Call(_videoControls.close); });
    OnClick(root, "SkipBtn", [this] { Call(_videoControls.skip); });
    OnClick(root, "Bar", [this] { Call(_videoControls.barClick); });
    OnClick(root, "Confirm/KeepBtn", [this] { Call(_videoControls.keepWatching); });
    OnClick(root, "Confirm/CloseBtn", [this] { Call(_videoControls.confirmClose); });
    // The returned id is kept for HideVideo and the destructor; 0 stands for no listener.
    _keyListener = engine::EventSystem::AddKeyListener(
        [this](engine::KeyCode key, bool down) { return OnKey(static_cast<int>(key), down); }, true);
    DrawVideo(view);
}

void AdOverlayPresenter::UpdateVideo(const VideoView& view) { DrawVideo(view); }

// Can be called repeatedly: the listener id, the object and the controls are all reset.
void AdOverlayPresenter::HideVideo() {
    if (_keyListener) engine::EventSystem::RemoveKeyListener(_keyListener);
    _keyListener = 0;
    engine::GameObject::Destroy(_video.Get());
    _video = nullptr;
    _videoControls = {};
}

// Uses the state of the last drawn view. Escape first answers an open confirmation with "keep
// watching", so a second press resumes instead of closing; Return confirms the close only while
// that question is open. Releases are swallowed too.
bool AdOverlayPresenter::OnKey(int key, bool down) {
    if (!_video.Get()) return false;
    if (down) {
        const VideoControls controls = _videoControls;  // a control may hide the overlay
        if (key == static_cast<int>(engine::KeyCode::Escape)) {
            if (_view.confirming) {
                if (controls.keepWatching) controls.keepWatching();
            } else if (_view.canSkip) {
                if (controls.skip) controls.skip();
            } else if (controls.close) {
                controls.close();
            }
        } else if (key == static_cast<int>(engine::KeyCode::Return) && _view.confirming) {
            if (controls.confirmClose) controls.confirmClose();
        }
    }
    return true;  // nothing of the app below hears a key while the advert shows
}

void AdOverlayPresenter::DrawVideo(const VideoView& view) {
    // Stored even when there is no overlay to draw on, as OnKey picks its action from it.
    _view = view;
    engine::GameObject* root = _video.Get();
    if (!root) return;
    const bool rewarded = view.kind == VideoKind::Rewarded;
    SetText(root, "Label/Text", Say("测试广告", "Test advert"));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, English() ? "%d s" : "%d 秒", view.SecondsLeft());
    SetText(root, "Countdown/Text", view.ended ? Say("已看完", "Finished") : seconds);
    SetText(root, "SkipBtn/Text", Say("跳过", "Skip"));
    SetText(root, "Bar/Title", Say("示例应用 · 仅供测试", "Sample app · for testing"));
    SetText(root, "Bar/Action", Say("了解更多", "Learn more"));
    SetText(root, "Picture/Caption",
            rewarded ? Say("看完可得奖励", "Watch to the end for the reward")
                     : Say("全屏视频示例", "Full-screen video sample"));
    // Rewarded videos can always be closed (early: after a confirmation); full-screen
    // ones offer skip, and close only at the end.
    SetActive(root, "CloseBtn", rewarded || view.ended);
    SetActive(root, "SkipBtn", !rewarded && view.canSkip && !view.ended);
    SetActive(root, "Confirm", view.confirming);
    SetText(root, "Confirm/Message", Say("现在关闭将无法获得奖励", "Close now and you get no reward."));
    SetText(root, "Confirm/KeepBtn/Text", Say("继续观看", "Keep watching"));
    SetText(root, "Confirm/CloseBtn/Text", Say("关闭", "Close"));

    // 6 seconds of 15 fill 0.4 of the bar; a length of zero shows it full and avoids the division.
    if (auto* fill = Child(root, "Progress/Fill"))
        if (auto* image = fill->GetComponent<engine::Image>())
            image->SetFillAmount(view.length > 0 ? static_cast<float>(view.elapsed / view.length) : 1.f);

    // The generated picture drifts slowly with the time played.
    if (auto* picture = Child(root, "Picture"))
        if (auto* image = picture->GetComponent<engine::Image>()) {
            // A pale wash of the seed's hue behind the shapes.
            const engine::Color hue = Tint(view.pictureSeed, 0, 0.f);
            // With Tint's channels at 0.35 to 0.8, the wash stays between about 0.81 and 0.92,
            // paler than the shapes.
            image->SetColor({0.72f + 0.25f * hue.r, 0.72f + 0.25f * hue.g, 0.72f + 0.25f * hue.b, 1});
        }
    // Positions are computed from the time played, not added up per call, so the shapes stand
    // still whenever that time does, and redrawing the same view moves nothing.
    const float t = static_cast<float>(view.elapsed);
    for (int i = 0; i < 4; ++i) {
        auto* shape = Child(root, "Picture/Shape" + std::to_string(i));
        if (!shape) continue;
        // A start angle from 0 to 6.27 radians, nearly a full turn, taken from different seed bits
        // per shape so they don't move in step.
        const float phase = static_cast<float>((view.pictureSeed >> (i * 7)) % 628u) / 100.f;
        // Radii run from 120 to 270 and speeds from 0.35 to 0.65, so outer shapes move faster. The
        // vertical swing is smaller and slower than the horizontal one, which makes the path drift
        // rather than repeat one ellipse.
        const float radius = 120.f + 50.f * static_cast<float>(i);
        const float speed = 0.35f + 0.1f * static_cast<float>(i);
        if (auto* rect = shape->rectTransform())
            rect->SetAnchoredPosition(
                {radius * std::cos(t * speed + phase), 0.8f * radius * std::sin(t * speed * 0.8f + phase)});
        // Index 0 already coloured the wash, so the shapes take 1 to 4.
        if (auto* image = shape->GetComponent<engine::Image>()) image->SetColor(Tint(view.pictureSeed, i + 1, 0.2f));
    }
}

// ---- banner ----------------------------------------------------------------------------

void AdOverlayPresenter::ShowBanner(const BannerView& view, BannerControls controls) {
    // As with the video, hiding comes first because it clears the stored controls.
    HideBanner();
    _bannerControls = std::move(controls);
    engine::GameObject* root = engine::TemplateCache::Instantiate(kBannerTemplate).object;
    if (!root) {
        engine::Log::Error(std::string("advert banner: the template ") + kBannerTemplate + " cannot be built");
        return;
    }
    _banner = root;
    OnClick(root, "Strip", [this] { Call(_bannerControls.click); });
    OnClick(root, "Strip/CloseBtn", [this] { Call(_bannerControls.openMenu); });
    OnClick(root, "Menu/CancelBtn", [this] { Call(_bannerControls.cancelMenu); });
    // The index is captured by value and handed to selectReason, so button order in the template
    // has to match DislikeReasons.
    for (int i = 0; i < static_cast<int>(DislikeReasons().size()); ++i)
        OnClick(root, "Menu/Reason" + std::to_string(i), [this, i] {
            // A copy: the call may hide the banner and with it these controls.
            auto select = _bannerControls.selectReason;
            if (select) select(i);
        });
    // Above the safe-area inset at the bottom (the reference is 1920 high).
    const engine::Rect safe = engine::Platform::SafeArea();
    const engine::Vec2i screen = engine::Platform::ScreenSize();
    if (auto* strip = Child(root, "Strip"); strip && screen.y > 0)
        if (auto* rect = strip->rectTransform())
            rect->SetAnchoredPosition({0, 135.f + safe.y * 1920.f / static_cast<float>(screen.y)});
    DrawBanner(view);
}

void AdOverlayPresenter::UpdateBanner(const BannerView& view) { DrawBanner(view); }

void AdOverlayPresenter::HideBanner() {
    engine::GameObject::Destroy(_banner.Get());
    _banner = nullptr;
    _bannerControls = {};
}

void AdOverlayPresenter::DrawBanner(const BannerView& view) {
    engine::GameObject* root = _banner.Get();
    if (!root) return;
    static const char* const zh[] = {"示例横幅：晨间伸展操", "示例横幅：一杯清茶", "示例横幅：周末去远足"};
    static const char* const en[] = {"Sample banner: morning stretches", "Sample banner: a cup of tea",
                                     "Sample banner: a weekend hike"};
    // Content wraps around the three titles: 4 gives 1, the cup of tea.
    const int n = view.content % 3;
    SetText(root, "Strip/Tag/Text", Say("测试广告", "Test advert"));
    SetText(root, "Strip/Title", English() ? en[n] : zh[n]);
    // Each content step turns the hue by 257 degrees (977 modulo 360), so a rotation visibly
    // changes the picture.
    if (auto* picture = Child(root, "Strip/Picture"))
        if (auto* image = picture->GetComponent<engine::Image>())
            image->SetColor(Tint(view.pictureSeed + static_cast<uint32_t>(view.content) * 977u, 0, 0.4f));
    SetActive(root, "Menu", view.menuOpen);
    SetText(root, "Menu/Title", Say("不想看到这条广告的原因", "Why don't you want this advert?"));
    // Kept in the order of DislikeReasons, since both languages report the same index. The modulo
    // below keeps a longer list from reading past these three.
    static const char* const reasonsEn[] = {"Not interested", "Seen it too often", "It covers the app"};
    for (int i = 0; i < static_cast<int>(DislikeReasons().size()); ++i)
        SetText(root, "Menu/Reason" + std::to_string(i) + "/Text",
                English() ? reasonsEn[i % 3] : DislikeReasons()[static_cast<size_t>(i)]);
    SetText(root, "Menu/CancelBtn/Text", Say("取消", "Cancel"));
}

}  // namespace ads
