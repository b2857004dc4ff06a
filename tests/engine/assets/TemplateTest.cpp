/*
 * Checks building object trees from JSON templates, and reading an image's size from PNG and SVG
 * text. Templates come from a path through the cache or as text with a file name; success gives an
 * object, and failure gives none plus an error text. The tests inspect the finished tree, the
 * references inside it and the scene's roots. One test registers its own component to watch the
 * order of reading, and the last compares the SVG scan with a regular-expression model.
 */
#include "engine/assets/Template.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "engine/Log.h"
#include "engine/assets/SpriteCache.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

class TemplateTest : public uitest::UiTest {};

TEST_F(TemplateTest, InstancesAreIndependentCopies) {
    auto a = TemplateCache::Instantiate("Prefab/Test/Panel");
    auto b = TemplateCache::Instantiate("Prefab/Test/Panel");
    ASSERT_NE(a.object, nullptr);
    ASSERT_NE(b.object, nullptr);
    auto* ta = a.object->Find("Sound")->GetComponent<Toggle>();
    auto* tb = b.object->Find("Sound")->GetComponent<Toggle>();
    ta->SetIsOn(true);
    EXPECT_FALSE(tb->IsOn());
    // Switching the toggle also switches its Check object, so a graphic reference shared between
    // the copies would show up here as a change in b.
    EXPECT_TRUE(a.object->Find("Sound/Check")->ActiveSelf());
    EXPECT_FALSE(b.object->Find("Sound/Check")->ActiveSelf());
    // References point inside each copy.
    EXPECT_EQ(ta->graphic->gameObject(), a.object->Find("Sound/Check"));
    EXPECT_EQ(tb->graphic->gameObject(), b.object->Find("Sound/Check"));
    a.object->Find("Start")->rectTransform()->SetAnchoredPosition({1, 1});
    EXPECT_EQ(b.object->Find("Start")->rectTransform()->AnchoredPosition(), (Vec2{0, 300}));
    // The cached prototype is unchanged.
    const GameObject* proto = TemplateCache::Load("Prefab/Test/Panel");
    EXPECT_FALSE(proto->InScene());
    EXPECT_EQ(proto->Find("Start")->rectTransform()->AnchoredPosition(), (Vec2{0, 300}));
    // A live object can be the source as well, and its present state is what gets copied: a was
    // switched on, so c starts on.
    auto c = GameObject::Instantiate(*a.object);
    EXPECT_TRUE(c->Find("Sound")->GetComponent<Toggle>()->IsOn());
    EXPECT_EQ(c->Find("Sound")->GetComponent<Toggle>()->graphic->gameObject(), c->Find("Sound/Check"));
}

struct BadCase {
    const char* json;
    const char* expect;  // exact message after "bad.json: "
};

// The messages share one shape: file, object path from the root, dotted field path, then the
// reason. A child without a name appears as a question mark, as in P/?. When the text cannot be
// parsed there is no object to name, so a line number stands there instead.
TEST_F(TemplateTest, MalformedTemplatesNameFileObjectAndFieldAndBuildNothing) {
    const BadCase cases[] = {
        {"[1]", "the top level must be an object"},
        {"{", "line 1: not valid JSON"},
        {"{\n\"name\":\"P\",\n\"x\":\n1e400}", "line 1: not valid JSON"},
        {R"({"name":"P","colour":1})", "P: colour: unknown field"},
        {R"({"name":"P","children":[{"rect":{}}]})", "P/?: name: missing"},
        {R"({"name":"P","children":[{"name":"A","rect":{"pos":"x"}}]})", "P/A: rect.pos: must be [x, y] or [x, y, z]"},
        {R"({"name":"P","children":[{"name":"A","rect":{"anchor":"middle"}}]})",
         "P/A: rect.anchor: unknown anchor \"middle\""},
        {R"({"name":"P","children":[{"name":"A","components":{"Image":{"color":"#12345"}}}]})",
         "P/A: components.Image.color: must be \"#RRGGBB\" or \"#RRGGBBAA\""},
        {R"({"name":"P","children":[{"name":"A","components":{"Imag":{}}}]})",
         "P/A: components.Imag: unknown component type"},
        {R"({"name":"P","components":{"Toggle":{"graphic":"Nope"}}})",
         "P: components.Toggle.graphic: no object at \"Nope\""},
        {R"({"name":"P","components":{"Toggle":{"graphic":"C"}},"children":[{"name":"C"}]})",
         "P: components.Toggle.graphic: \"C\" lacks the needed component"},
        {R"({"name":"P","components":{"Image":{"type":"tiled"}}})",
         "P: components.Image.type: unknown value \"tiled\" (expected one of simple, sliced, filled)"},
        {R"({"name":"P","components":{"Text":{"size":"big"}}})", "P: components.Text.size: must be a number"},
        {R"({"name":"P","active":1})", "P: active: must be true or false"},
        {R"({"name":"P","components":{"GridLayoutGroup":{"constraintCount":0}}})",
         "P: components.GridLayoutGroup.constraintCount: must be at least 1"},
        {R"({"name":"P","components":{"Image":{"colour":"#FFFFFF"}}})", "P: components.Image.colour: unknown field"},
        {R"({"name":"P","components":{"Image":[]}})", "P: components.Image: must be an object"},
        {R"({"name":"P","components":{"RawImage":{"uvRect":[0,0,1]}}})",
         "P: components.RawImage.uvRect: must be [x, y, w, h]"},
        {R"({"name":"P","components":{"RawImage":{"uvRect":[0,0,1,"x"]}}})",
         "P: components.RawImage.uvRect: must be a number"},
        {R"({"name":"P","components":{"Dropdown":{"options":["a",2]}}})",
         "P: components.Dropdown.options: must be a string"},
        {R"({"name":"P","components":{"VerticalLayoutGroup":{"padding":[1,2]}}})",
         "P: components.VerticalLayoutGroup.padding: must be a number or [left, right, top, bottom]"},
        {R"({"name":"P","components":{"Button":{"target":"C"}},"children":[{"name":"C"}]})",
         "P: components.Button.target: \"C\" lacks the needed component"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The number of roots, compared before and after, shows that a failure leaves no partly
        // built object in the scene.
        size_t before = Scene::Roots().size();
        LogCapture capture;
        auto r = TemplateCache::InstantiateText(c.json, "bad.json");
        EXPECT_EQ(r.object, nullptr);
        EXPECT_EQ(r.error, std::string("bad.json: ") + c.expect);
        EXPECT_TRUE(capture.Has(LogLevel::Error, r.error));
        EXPECT_EQ(Scene::Roots().size(), before);
    }
}

TEST_F(TemplateTest, ATreeNestedTooDeepIsRefusedBeforeItIsBuilt) {
    // Building walks the children recursively: 20,000 levels must never reach it.
    std::string deep;
    // Each pass opens an object and an array, so 40,000 brackets stand open above the leaf; the
    // second loop closes them again.
    for (int i = 0; i < 20000; ++i) deep += R"({"name":"N","children":[)";
    deep += "{\"name\":\"Leaf\"}";
    for (int i = 0; i < 20000; ++i) deep += "]}";
    LogCapture capture;
    auto r = TemplateCache::InstantiateText(deep, "deep.json");
    EXPECT_EQ(r.object, nullptr);
    EXPECT_EQ(r.error, "deep.json: line 1: nested deeper than 64 levels");
    // A tree as deep as the shipped ones still builds.
    std::string fine;
    // Twelve passes open 24 brackets and the leaf adds its own, 25 in all and well under 64.
    for (int i = 0; i < 12; ++i) fine += R"({"name":"N","children":[)";
    fine += "{\"name\":\"Leaf\"}";
    for (int i = 0; i < 12; ++i) fine += "]}";
    auto ok = TemplateCache::InstantiateText(fine, "fine.json");
    ASSERT_NE(ok.object, nullptr);
}

TEST_F(TemplateTest, MissingTemplateAndSpriteAreReportedNotFatal) {
    LogCapture capture;
    auto r = TemplateCache::Instantiate("Prefab/Test/DoesNotExist");
    EXPECT_EQ(r.object, nullptr);
    EXPECT_EQ(r.error, "Template \"Prefab/Test/DoesNotExist\": not found");
    // A missing template yields no object, but a missing sprite is just a warning and the tree is
    // still built. The second build of the same text adds no further warning.
    auto ok =
        TemplateCache::InstantiateText(R"({"name":"P","components":{"Image":{"sprite":"UI/Missing/x"}}})", "p.json");
    ASSERT_NE(ok.object, nullptr);
    auto ok2 =
        TemplateCache::InstantiateText(R"({"name":"P","components":{"Image":{"sprite":"UI/Missing/x"}}})", "p.json");
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Sprite \"UI/Missing/x\": not found"), 1);
    DrawList list;
    UiRuntime::Layout({1080, 1920});
    UiRuntime::BuildDrawList(list);
    EXPECT_TRUE(list.commands.empty());  // no canvas, and a missing sprite draws nothing anyway
}

// A component of the kind the game registers, read through the same table as the engine's.
class Marker : public Component {
public:
    // Shared by every Marker, so the test clears it before use; Clone leaves it alone.
    static inline std::vector<std::string> seen;  // what the reader did, in order
    std::string label;
    float weight = 0;
    bool finished = false;
    // The new object starts at the defaults, so a field added to Marker has to be copied here too,
    // or copies would lose it.
    [[nodiscard]] std::shared_ptr<Component> Clone() const override {
        auto copy = std::make_shared<Marker>();
        copy->label = label;
        copy->weight = weight;
        copy->finished = finished;
        return copy;
    }
};

TEST_F(TemplateTest, ARegisteredComponentReadsItsNamedFieldsInFileOrderThenFinishesThenResolvesPaths) {
    Marker::seen.clear();
    TemplateCache::RegisterComponent("Marker", ComponentReader<Marker>()
                                                   .Field("label", &Marker::label)
                                                   .Field("weight",
                                                          [](Marker& m, const TemplateField& f) {
                                                              m.weight = f.AsNumber();
                                                              Marker::seen.push_back("weight");
                                                          })
                                                   .Field("target",
                                                          [](Marker&, const TemplateField& f) {
                                                              Marker::seen.push_back("target read");
                                                              // Ref keeps the callback for later, after the finish
                                                              // step, when the path is looked up. Returning false
                                                              // rejects the object found there with the message
                                                              // about the needed component.
                                                              f.Ref([](GameObject* t) {
                                                                  Marker::seen.push_back("target " + t->Name());
                                                                  return t->GetComponent<Image>() != nullptr;
                                                              });
                                                          })
                                                   .Finish([](Marker& m, std::monostate&) {
                                                       // Runs once the fields are read and before
                                                       // references are looked up, so a finisher cannot
                                                       // rely on target being known. std::monostate is an
                                                       // empty type and brings no data along.
                                                       m.finished = true;
                                                       Marker::seen.push_back("finish");
                                                   })
                                                   .Build());
    // target stands first in the text although label was registered first, which tells file order
    // from registration order. Icon has the Image that the callback asks for.
    auto ok = TemplateCache::InstantiateText(
        R"({"name":"P","components":{"Marker":{"target":"Icon","weight":2.5,"label":"bead"}},)"
        R"("children":[{"name":"Icon","components":{"Image":{}}}]})",
        "marker.json");
    ASSERT_NE(ok.object, nullptr) << ok.error;
    auto* marker = ok.object->GetComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->label, "bead");
    EXPECT_EQ(marker->weight, 2.5f);
    EXPECT_TRUE(marker->finished);
    EXPECT_EQ(Marker::seen, (std::vector<std::string>{"target read", "weight", "finish", "target Icon"}));

    const BadCase cases[] = {
        {R"({"name":"P","components":{"Marker":{"label":3}}})", "P: components.Marker.label: must be a string"},
        {R"({"name":"P","components":{"Marker":{"size":3}}})", "P: components.Marker.size: unknown field"},
        {R"({"name":"P","components":{"Marker":{"target":"Q"}},"children":[{"name":"Q"}]})",
         "P: components.Marker.target: \"Q\" lacks the needed component"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture capture;
        auto r = TemplateCache::InstantiateText(c.json, "bad.json");
        EXPECT_EQ(r.object, nullptr);
        EXPECT_EQ(r.error, std::string("bad.json: ") + c.expect);
    }
}

TEST_F(TemplateTest, ASliderValueIsKeptWithinMinAndMaxWhereverTheyStand) {
    // value stands before min and max in the text. Clamping it as soon as it is read would use a
    // range that the file has not yet replaced, so the limits have to be in place first.
    auto r = TemplateCache::InstantiateText(R"({"name":"P","components":{"Slider":{"value":7,"min":5,"max":10}}})",
                                            "slider.json");
    ASSERT_NE(r.object, nullptr) << r.error;
    EXPECT_EQ(r.object->GetComponent<Slider>()->Value(), 7.f);
    auto unset =
        TemplateCache::InstantiateText(R"({"name":"P","components":{"Slider":{"min":5,"max":10}}})", "slider.json");
    ASSERT_NE(unset.object, nullptr) << unset.error;
    EXPECT_EQ(unset.object->GetComponent<Slider>()->Value(), 5.f) << "no value: the minimum";
}

TEST(ImageSizeTest, ReadsPngHeaderAndSvgSize) {
    // The length is passed because the literal contains zero bytes and would otherwise end at the
    // first one. The 24 bytes stop right after the height: 00 00 01 00 is 256 and 00 00 00 80 is
    // 128.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x00\0\0\0\x80", 24);
    EXPECT_EQ(ParsePngSize(png), (Vec2{256, 128}));
    EXPECT_FALSE(ParsePngSize("not a png").has_value());
    EXPECT_EQ(ParseSvgSize(R"(<svg xmlns="x" width="128" height="64px">)"), (Vec2{128, 64}));
    // A percentage is no size, so the last two numbers of the view box are used.
    EXPECT_EQ(ParseSvgSize(R"(<svg viewBox="0 0 200 100" width="100%">)"), (Vec2{200, 100}));
    EXPECT_FALSE(ParseSvgSize("<svg>").has_value());
}

// The size is read by a plain scan; it takes the attributes the regular expression
// `\s NAME \s*=\s*["']([^"']*)["']` took, first match first, in every form below.
TEST(ImageSizeTest, SvgAttributesAreReadAsTheRegularExpressionReadThem) {
    // Reference model: width and height if both are usable, otherwise the view box, otherwise
    // nothing. Unlike SvgNaturalSize, it does not need the tag to end.
    auto oracle = [](const std::string& text) -> std::optional<Vec2> {
        // A plain substring search, so svgwidth also counts as the start of the tag; its width is
        // then lost for want of a space before the name.
        size_t open = text.find("<svg");
        if (open == std::string::npos) return std::nullopt;
        size_t close = text.find('>', open);
        // With no closing bracket the rest of the text is the tag, so the case that ends right
        // after its width of 10 still gives 10 x 20.
        std::string tag = text.substr(open, close == std::string::npos ? std::string::npos : close - open);
        auto attr = [&](const char* name) -> std::optional<float> {
            std::smatch m;
            // The leading white space keeps stroke-width and xwidth from matching width. Either
            // quote ends a value: where the 10 has lost its closing quote, the captured text is
            // "10 height=", and the separate search for height still finds 20.
            if (!std::regex_search(tag, m, std::regex(std::string("\\s") + name + "\\s*=\\s*[\"']([^\"']*)[\"']")))
                return std::nullopt;
            const std::string v = m[1].str();
            char* end = nullptr;
            // strtof stops at the first character it cannot use, so 64px gives 64. If end has not
            // moved there was no number, as with an empty value.
            float f = std::strtof(v.c_str(), &end);
            // Written as !(f > 0) so that NaN is refused along with zero and negatives.
            if (v.find('%') != std::string::npos || end == v.c_str() || !(f > 0)) return std::nullopt;
            return f;
        };
        // One usable side is not enough: a width of 10% with a height of 20 falls through to the
        // view box.
        if (auto w = attr("width"), h = attr("height"); w && h) return Vec2{*w, *h};
        std::smatch m;
        if (std::regex_search(tag, m, std::regex("\\sviewBox\\s*=\\s*[\"']([^\"']*)[\"']"))) {
            std::string vb = m[1].str();
            // A blank in the sscanf format matches white space but not commas, so 0,0,5,6 is first
            // turned into 0 0 5 6.
            for (char& c : vb)
                if (c == ',') c = ' ';
            float x, y, vw, vh;
            // vw and vh are looked at after the count is known to be 4, since a shorter list
            // leaves them unset.
            if (std::sscanf(vb.c_str(), "%f %f %f %f", &x, &y, &vw, &vh) == 4 && vw > 0 && vh > 0) return Vec2{vw, vh};
        }
        return std::nullopt;
    };
    const char* cases[] = {
        R"(<svg width="10" height="20">)",
        R"(<svg width='10' height='20'>)",
        R"(<svg width="10' height='20">)",
        "<svg\twidth = \"10\"\n height=\r\"20\">",
        R"(<svg stroke-width="3" width="10" height="20">)",
        R"(<svg stroke-width="3" height="20">)",
        R"(<svg width="10" width="30" height="20">)",
        R"(<svg width="" height="20" viewBox="0 0 5 6">)",
        R"(<svg width="10%" height="20" viewBox="0,0,5,6">)",
        R"(<svg viewBox = '1 2 30 40'>)",
        R"(<svg viewbox="0 0 5 6">)",
        R"(<svg width="10 height="20">)",
        R"(<svg width="10" height="20)",
        R"(<svg width=10 height=20 viewBox="0 0 7 8">)",
        R"(<svgwidth="10" height="20">)",
        R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="1080" height="1920"><rect width="5"/>)",
        R"(<svg height="20" width="10")",
        R"(<svg width="-1" height="20" viewBox="0 0 9 9">)",
        R"(<svg xwidth="4" width="12" height="14">)",
        "<svg width",
        "<svg width=",
        "<svg width=\"",
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseSvgSize(text), oracle(text));
    }
}

}  // namespace
