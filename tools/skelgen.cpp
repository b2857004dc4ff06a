// pb_skelgen: writes the game's skeletons (assets/Skeleton/README.md) — their art drawn
// as small SVGs, rasterised and packed into one PNG atlas each, and the skeleton JSON that
// animates them. Run it from the source tree: `pb_skelgen assets`; the outputs are checked
// in, so the game needs no generator at run time.
//
//   Skeleton/Lotus/lotus      the level-up emblem: two rings of petals around a golden
//                             core, a halo and sparkles; "dianji" opens it (1.2 s, "over"
//                             at its end), "moren" breathes (3 s loop)
//   Skeleton/Lantern/lantern  the main menu's lantern: "moren" swings it on its cord with a
//                             flickering glow (4 s loop)
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "skeletal/Repack.h"

namespace {

using json = nlohmann::ordered_json;

// One picture of an atlas. The name becomes its region key, which the slots' attachments refer to,
// and the size serves as SVG canvas, packing rectangle and region size at once.
struct Part {
    std::string name;
    int width, height;
    std::string svg;  // the body inside <svg>, drawn in width × height pixels
};

// There is no viewBox, so the body's coordinates are pixels and whatever lies outside width ×
// height is cut off. Each part is a document of its own, which lets several parts reuse a gradient
// id such as 'g'.
std::string Svg(const Part& p) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(p.width) + "' height='" +
           std::to_string(p.height) + "'>" + p.svg + "</svg>";
}

// Rasterises the parts, packs them 2 px apart and writes <folder>/<name>.png and
// <name>.atlas.json. False (with a message) on any failure.
bool WriteAtlas(const std::string& folder, const std::string& name, const std::vector<Part>& parts) {
    // Kept in the order of the parts, because the loop below pairs packed.positions[i] with
    // parts[i] by index alone.
    std::vector<std::pair<int, int>> sizes;
    for (const auto& p : parts) sizes.emplace_back(p.width, p.height);
    skeletal::PackResult packed = skeletal::PackRects(sizes, 1024, 2);
    if (!packed.ok) {
        std::fprintf(stderr, "skelgen: %s: parts do not fit 1024x1024\n", name.c_str());
        return false;
    }
    // The page takes the packed size, which may be smaller than the 1024 limit. Pixels that no
    // part covers, including the gaps between parts, stay fully transparent.
    SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, packed.width, packed.height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(page, nullptr, SDL_MapRGBA(page->format, 0, 0, 0, 0));
    json regions = json::object();
    for (size_t i = 0; i < parts.size(); ++i) {
        // SDL_RWFromConstMem reads this buffer in place without copying, so the string must stay
        // alive until the load returns. The trailing 1 hands the stream to IMG_Load_RW to close.
        std::string svg = Svg(parts[i]);
        SDL_Surface* raster = IMG_Load_RW(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())), 1);
        if (raster == nullptr) {
            std::fprintf(stderr, "skelgen: %s/%s: %s\n", name.c_str(), parts[i].name.c_str(), IMG_GetError());
            return false;
        }
        // Copies the pixels with their alpha as they are. Blending onto the transparent page would
        // multiply the colour by the alpha: white at alpha 128 would land as mid grey at alpha 128
        // and draw with dark edges.
        SDL_SetSurfaceBlendMode(raster, SDL_BLENDMODE_NONE);
        // SDL takes only x and y from this rectangle and writes the clipped result back into it,
        // so the region below takes its width and height from the part.
        SDL_Rect to{packed.positions[i].x, packed.positions[i].y, parts[i].width, parts[i].height};
        SDL_BlitSurface(raster, nullptr, page, &to);
        SDL_FreeSurface(raster);
        regions[parts[i].name] = {to.x, to.y, parts[i].width, parts[i].height};
    }
    // Saving does not create folders, so this comes first; the skeleton JSON written later into
    // the same folder relies on it too. A part that fails to load returns before this point,
    // leaving earlier output untouched.
    std::filesystem::create_directories(folder);
    if (IMG_SavePNG(page, (folder + "/" + name + ".png").c_str()) != 0) {
        std::fprintf(stderr, "skelgen: %s.png: %s\n", name.c_str(), IMG_GetError());
        return false;
    }
    SDL_FreeSurface(page);
    // Lists of pairs that start with a string become JSON objects, other lists become arrays, so
    // size is [width, height] and each region [x, y, width, height]. The ordered json type writes
    // the keys in the order given here.
    json atlas = {{"image", name + ".png"}, {"size", {packed.width, packed.height}}, {"regions", regions}};
    std::ofstream(folder + "/" + name + ".atlas.json") << atlas.dump(1) << "\n";
    return true;
}

// Creates the file but not its folder, so WriteAtlas has to have run for that folder before.
void WriteJson(const std::string& file, const json& j) { std::ofstream(file) << j.dump(1) << "\n"; }

// A timeline key with one number, stored under the given field name. Without a curve the "curve"
// entry is left out altogether rather than written as null; Key2 and ColorKey do the same.
json Key(double time, const char* field, double value, json curve = nullptr) {
    json k = {{"time", time}, {field, value}};
    if (!curve.is_null()) k["curve"] = curve;
    return k;
}
// A key with an x and a y, used for both scale and translate timelines; one curve serves both
// numbers.
json Key2(double time, double x, double y, json curve = nullptr) {
    json k = {{"time", time}, {"x", x}, {"y", y}};
    if (!curve.is_null()) k["curve"] = curve;
    return k;
}
// The colour is "#rrggbbaa". The timelines here keep the first six digits at ffffff and change
// only the last two, so they fade a slot without tinting it.
json ColorKey(double time, const std::string& color, json curve = nullptr) {
    json k = {{"time", time}, {"color", color}};
    if (!curve.is_null()) k["curve"] = curve;
    return k;
}

// Curves of four numbers, written into the keys as they stand. Read as the control points x1, y1,
// x2, y2 of a cubic easing, the 1.35 in kBackOut carries the value past its target before it
// settles.
const json kEaseOut = {0.2, 0.8, 0.3, 1.0};
const json kEaseInOut = {0.45, 0, 0.55, 1};
const json kBackOut = {0.3, 1.35, 0.5, 1};

// ---------------------------------------------------------------------------------------
// The lotus
// ---------------------------------------------------------------------------------------

std::vector<Part> LotusParts() {
    // Petals point right (+x), their base at the left edge, so a bone's x axis is the
    // petal's length.
    const std::string petal = R"(<defs><linearGradient id='g' x1='0%' y1='0%' x2='100%' y2='0%'>
<stop offset='0%' stop-color='#fbe7b5'/><stop offset='45%' stop-color='#f6b8a8'/><stop offset='100%' stop-color='#e4708c'/></linearGradient>
<linearGradient id='v' x1='0%' y1='0%' x2='0%' y2='100%'><stop offset='0%' stop-color='#ffffff' stop-opacity='0.35'/>
<stop offset='50%' stop-color='#ffffff' stop-opacity='0'/><stop offset='100%' stop-color='#7a2040' stop-opacity='0.25'/></linearGradient></defs>
<path d='M3,46 C45,6 130,2 204,46 C130,90 45,86 3,46 Z' fill='url(#g)' stroke='#fff1d0' stroke-opacity='0.75' stroke-width='2.5'/>
<path d='M3,46 C45,6 130,2 204,46 C130,90 45,86 3,46 Z' fill='url(#v)'/>
<path d='M12,46 C70,41 140,41 196,46' stroke='#fff6e4' stroke-opacity='0.6' stroke-width='2' fill='none'/>
<path d='M30,46 C80,30 130,28 170,38' stroke='#fff6e4' stroke-opacity='0.3' stroke-width='1.5' fill='none'/>
<path d='M30,46 C80,62 130,64 170,54' stroke='#fff6e4' stroke-opacity='0.3' stroke-width='1.5' fill='none'/>)";
    // Same layout as the outer petal: base at x = 3, tip at x = 156, symmetrical about the middle
    // line y = 36 of the 72 px height, so it lies evenly on its bone.
    const std::string inner = R"(<defs><linearGradient id='g' x1='0%' y1='0%' x2='100%' y2='0%'>
<stop offset='0%' stop-color='#fff4d2'/><stop offset='55%' stop-color='#fbd0b0'/><stop offset='100%' stop-color='#f29aa6'/></linearGradient></defs>
<path d='M3,36 C35,4 100,2 156,36 C100,70 35,68 3,36 Z' fill='url(#g)' stroke='#fff8e6' stroke-opacity='0.8' stroke-width='2'/>
<path d='M10,36 C55,32 110,32 148,36' stroke='#ffffff' stroke-opacity='0.55' stroke-width='2' fill='none'/>)";
    // Radius 56 plus half of the 3 px stroke reaches 57.5 of the 60 px available, so the rim is
    // not cut. The eight outer seeds sit about 24 px from the centre: the diagonal ones are 17 px
    // off on each axis.
    const std::string core = R"(<defs><radialGradient id='c' cx='42%' cy='38%' r='60%'>
<stop offset='0%' stop-color='#fff3c4'/><stop offset='55%' stop-color='#f2b84b'/><stop offset='100%' stop-color='#b87a1e'/></radialGradient></defs>
<circle cx='60' cy='60' r='56' fill='url(#c)' stroke='#fff0c0' stroke-opacity='0.7' stroke-width='3'/>
<circle cx='60' cy='60' r='38' fill='none' stroke='#8a5510' stroke-opacity='0.35' stroke-width='2'/>
<circle cx='60' cy='60' r='7' fill='#8a5510' fill-opacity='0.55'/>
<circle cx='60' cy='36' r='5' fill='#8a5510' fill-opacity='0.5'/><circle cx='60' cy='84' r='5' fill='#8a5510' fill-opacity='0.5'/>
<circle cx='36' cy='60' r='5' fill='#8a5510' fill-opacity='0.5'/><circle cx='84' cy='60' r='5' fill='#8a5510' fill-opacity='0.5'/>
<circle cx='43' cy='43' r='4.5' fill='#8a5510' fill-opacity='0.45'/><circle cx='77' cy='43' r='4.5' fill='#8a5510' fill-opacity='0.45'/>
<circle cx='43' cy='77' r='4.5' fill='#8a5510' fill-opacity='0.45'/><circle cx='77' cy='77' r='4.5' fill='#8a5510' fill-opacity='0.45'/>
<ellipse cx='46' cy='38' rx='16' ry='9' fill='#ffffff' fill-opacity='0.45'/>)";
    // The circle touches the edges of its 300 px square, but the gradient has faded to zero
    // opacity there, so no rim or square outline shows.
    const std::string halo = R"(<defs><radialGradient id='h' cx='50%' cy='50%' r='50%'>
<stop offset='0%' stop-color='#ffe6a8' stop-opacity='0.95'/><stop offset='35%' stop-color='#f2b84b' stop-opacity='0.55'/>
<stop offset='70%' stop-color='#f4a3a8' stop-opacity='0.18'/><stop offset='100%' stop-color='#f4a3a8' stop-opacity='0'/></radialGradient></defs>
<circle cx='150' cy='150' r='150' fill='url(#h)'/>)";
    const std::string sparkle = R"(<defs><radialGradient id='s' cx='50%' cy='50%' r='50%'>
<stop offset='0%' stop-color='#ffffff'/><stop offset='100%' stop-color='#ffe9b0' stop-opacity='0'/></radialGradient></defs>
<circle cx='24' cy='24' r='14' fill='url(#s)'/>
<path d='M24,0 L27,21 L48,24 L27,27 L24,48 L21,27 L0,24 L21,21 Z' fill='#fff8e0'/>)";
    // The names and sizes are repeated in LotusSkeleton, as attachment names, as width and height,
    // and as the halo's ±150 vertices. Change both places together.
    return {{"petal", 208, 92, petal},
            {"inner", 160, 72, inner},
            {"core", 120, 120, core},
            {"halo", 300, 300, halo},
            {"sparkle", 48, 48, sparkle}};
}

// Builds the open flower as the setup pose, then two animations that find bones and slots by name,
// so the names made in the loops must match. "dianji" brings the petals and core to scale 1 and
// rotation 0, which is that pose.
json LotusSkeleton() {
    json bones = json::array({{{"name", "root"}}});
    json slots = json::array();
    json skin = json::object();
    // Adds the slot and files its picture in the skin under slot name, then attachment name. Doing
    // both here keeps the two in step; the slots keep the order of the calls.
    auto addSlot = [&](const std::string& slot, const std::string& bone, const std::string& attachment, json att,
                       const std::string& blend = "normal") {
        slots.push_back({{"name", slot}, {"bone", bone}, {"attachment", attachment}, {"blend", blend}});
        skin[slot] = {{attachment, att}};
    };
    // In the mesh below, the lower corners (y = -150) take v = 1 and the upper ones v = 0, because
    // y points up in the skeleton but down in the picture. The two triangles share the diagonal
    // from vertex 0 to vertex 2.
    bones.push_back({{"name", "halo"}, {"parent", "root"}});
    // The halo is a mesh: a square on the region, so it scales from its centre.
    addSlot("halo", "halo", "halo",
            {{"type", "mesh"},
             {"vertices", {-150, -150, 150, -150, 150, 150, -150, 150}},
             {"uvs", {0, 1, 1, 1, 1, 0, 0, 0}},
             {"triangles", {0, 1, 2, 0, 2, 3}}},
            "additive");
    // Eight petals 45° apart, the first pointing straight up at 90°.
    for (int i = 0; i < 8; ++i) {
        std::string n = "outer" + std::to_string(i);
        bones.push_back({{"name", n}, {"parent", "root"}, {"rotation", 90 + i * 45}, {"length", 200}});
        // With the 208 px picture centred on x = 100, its left edge is at -4 and the drawn base at
        // -1, practically on the bone's origin. The petal therefore turns and grows from its base,
        // and its tip reaches x = 200.
        addSlot(n, n, "petal", {{"x", 100}, {"width", 208}, {"height", 92}});
    }
    // Offset by half a step, 22.5°, so that each inner petal shows between two outer ones. Here x
    // = 76 with width 160 again puts the left edge at -4.
    for (int i = 0; i < 8; ++i) {
        std::string n = "inner" + std::to_string(i);
        bones.push_back({{"name", n}, {"parent", "root"}, {"rotation", 112.5 + i * 45}, {"length", 150}});
        addSlot(n, n, "inner", {{"x", 76}, {"width", 160}, {"height", 72}});
    }
    bones.push_back({{"name", "core"}, {"parent", "root"}});
    addSlot("core", "core", "core", {{"width", 120}, {"height", 120}});
    for (int i = 0; i < 4; ++i) {
        std::string n = "sparkle" + std::to_string(i);
        bones.push_back({{"name", n}, {"parent", "root"}, {"rotation", 45 + i * 90}});
        addSlot(n, n, "sparkle", {{"x", 0}, {"width", 48}, {"height", 48}}, "additive");
        // Zero alpha hides the sparkle until an animation fades it in. slots.back() is the slot
        // that addSlot has just appended, so this must directly follow the call.
        slots.back()["color"] = "#ffffff00";
    }

    // ---- dianji: the lotus opens ----
    json dBones = json::object();
    json dSlots = json::object();
    for (int i = 0; i < 8; ++i) {
        const double d = 0.03 * i;  // a ripple round the ring
        // The petal stays almost closed until 0.1 + d, overshoots, then settles. All eight finish
        // together at 1.1 s, so the ripple closes up. Key times must rise: for i = 7, d = 0.21 and
        // the latest shifted key is at 0.91 s, still before 1.1.
        dBones["outer" + std::to_string(i)] = {{"scale",
                                                {Key2(0, 0.05, 0.2), Key2(0.1 + d, 0.1, 0.3, kBackOut),
                                                 Key2(0.6 + d, 1.12, 1.05, kEaseInOut), Key2(1.1, 1, 1)}},
                                               {"rotate",
                                                {Key(0, "value", -40), Key(0.1 + d, "value", -40, kEaseOut),
                                                 Key(0.7 + d, "value", 4, kEaseInOut), Key(1.1, "value", 0)}}};
        // The inner ring starts 0.15 s after the outer one and turns in from the other side. Its
        // latest shifted key, 0.8 + 0.21 = 1.01 s, must stay below the closing key at 1.15 s.
        dBones["inner" + std::to_string(i)] = {{"scale",
                                                {Key2(0, 0.05, 0.2), Key2(0.25 + d, 0.1, 0.3, kBackOut),
                                                 Key2(0.75 + d, 1.1, 1.05, kEaseInOut), Key2(1.15, 1, 1)}},
                                               {"rotate",
                                                {Key(0, "value", 30), Key(0.25 + d, "value", 30, kEaseOut),
                                                 Key(0.8 + d, "value", -3, kEaseInOut), Key(1.15, "value", 0)}}};
    }
    dBones["core"] = {
        {"scale",
         {Key2(0, 0.2, 0.2), Key2(0.15, 0.2, 0.2, kBackOut), Key2(0.55, 1.15, 1.15, kEaseInOut), Key2(0.9, 1, 1)}},
        {"rotate", {Key(0, "value", -90), Key(0.9, "value", 0, kEaseOut)}}};
    // Ends at scale 1.1, and its colour at alpha b0, exactly where "moren" starts, so the halo
    // does not jump when that animation follows.
    dBones["halo"] = {
        {"scale",
         {Key2(0, 0.4, 0.4), Key2(0.2, 0.4, 0.4, kEaseOut), Key2(0.7, 1.35, 1.35, kEaseInOut), Key2(1.2, 1.1, 1.1)}}};
    dSlots["halo"] = {{"color",
                       {ColorKey(0, "#ffffff00"), ColorKey(0.2, "#ffffff00", kEaseOut),
                        ColorKey(0.6, "#ffffffff", kEaseInOut), ColorKey(1.2, "#ffffffb0")}}};
    for (int i = 0; i < 4; ++i) {
        std::string n = "sparkle" + std::to_string(i);
        // Staggers the sparkles. The last one, with d = 0.24, is gone at 0.95 + 0.24 = 1.19 s,
        // just before the "over" event at 1.2 s; a longer delay would run past it.
        const double d = 0.08 * i;
        // Bones translate in their parent's space: the sparkle flies out along its diagonal.
        const double c = std::cos((45 + 90 * i) * M_PI / 180), s = std::sin((45 + 90 * i) * M_PI / 180);
        // Moves from 40 to 250 units from the centre; for i = 0 that is from about (28, 28) to
        // (177, 177). It waits, invisible, at the start point until 0.35 + d.
        dBones[n] = {
            {"translate",
             {Key2(0, 40 * c, 40 * s), Key2(0.35 + d, 40 * c, 40 * s, kEaseOut), Key2(0.95 + d, 250 * c, 250 * s)}},
            {"scale",
             {Key2(0, 0.3, 0.3), Key2(0.35 + d, 0.3, 0.3), Key2(0.6 + d, 1.3, 1.3), Key2(0.95 + d, 0.5, 0.5)}}};
        dSlots[n] = {{"color",
                      {ColorKey(0, "#ffffff00"), ColorKey(0.35 + d, "#ffffff00"), ColorKey(0.55 + d, "#ffffffff"),
                       ColorKey(0.95 + d, "#ffffff00")}}};
    }
    // The event falls on the last key time of the animation, the halo's at 1.2 s. Its name is the
    // one declared under "events" in the returned skeleton.
    json dianji = {{"bones", dBones}, {"slots", dSlots}, {"events", {{{"time", 1.2}, {"name", "over"}}}}};

    // ---- moren: the open lotus breathes ----
    json mBones = json::object();
    json mSlots = json::object();
    // Timelines with several keys have the same value at 0 s and 3 s, so the loop closes without a
    // jump. Keep first and last keys equal when changing one.
    for (int i = 0; i < 8; ++i) {
        mBones["outer" + std::to_string(i)] = {
            {"scale", {Key2(0, 1, 1, kEaseInOut), Key2(1.5, 1.05, 1.02, kEaseInOut), Key2(3, 1, 1)}}};
        // Runs against the outer ring: the inner petals are smallest at 1.5 s, when the outer ones
        // are largest.
        mBones["inner" + std::to_string(i)] = {
            {"scale", {Key2(0, 1.03, 1.02, kEaseInOut), Key2(1.5, 0.98, 1, kEaseInOut), Key2(3, 1.03, 1.02)}}};
    }
    // Every other bone is a child of the root, so this sways the whole flower by 3° and back.
    mBones["root"] = {
        {"rotate", {Key(0, "value", 0, kEaseInOut), Key(1.5, "value", 3, kEaseInOut), Key(3, "value", 0)}}};
    mBones["halo"] = {{"scale", {Key2(0, 1.1, 1.1, kEaseInOut), Key2(1.5, 1.2, 1.2, kEaseInOut), Key2(3, 1.1, 1.1)}}};
    mSlots["halo"] = {
        {"color",
         {ColorKey(0, "#ffffffb0", kEaseInOut), ColorKey(1.5, "#ffffffe0", kEaseInOut), ColorKey(3, "#ffffffb0")}}};
    for (int i = 0; i < 4; ++i) {
        std::string n = "sparkle" + std::to_string(i);
        // The sparkles light up in turn, starting at 0.2, 0.8, 1.4 and 2.0 s. Each takes 0.8 s, so
        // the next begins before the last has faded, and the final one ends at 2.8 s. A fifth
        // would end at 3.4 s, beyond the 3 s loop.
        const double d = 0.2 + 0.6 * i;
        const double c = std::cos((45 + 90 * i) * M_PI / 180), s = std::sin((45 + 90 * i) * M_PI / 180);
        // A single key holds the sparkle in place at radius 215, just outside the outer petals,
        // whose tips reach about 200, or 210 at their widest breath.
        mBones[n] = {{"translate", {Key2(0, 215 * c, 215 * s)}}, {"scale", {Key2(0, 0.6, 0.6)}}};
        mSlots[n] = {
            {"color",
             {ColorKey(0, "#ffffff00"), ColorKey(d, "#ffffff00", kEaseInOut),
              ColorKey(d + 0.4, "#ffffffd0", kEaseInOut), ColorKey(d + 0.8, "#ffffff00"), ColorKey(3, "#ffffff00")}}};
    }
    json moren = {{"bones", mBones}, {"slots", mSlots}};

    // The atlas name has to match the one given to WriteAtlas in main, and the keys under
    // "animations" are the names by which they are played.
    return {{"skeleton", {{"name", "lotus"}, {"width", 520}, {"height", 520}, {"atlas", "lotus"}}},
            {"bones", bones},
            {"slots", slots},
            {"skins", {{{"name", "default"}, {"attachments", skin}}}},
            {"events", {{"over", json::object()}}},
            {"animations", {{"dianji", dianji}, {"moren", moren}}}};
}

// ---------------------------------------------------------------------------------------
// The lantern
// ---------------------------------------------------------------------------------------

std::vector<Part> LanternParts() {
    const std::string cord = R"(<rect x='2' y='0' width='4' height='200' rx='2' fill='#3a2410'/>
<rect x='3' y='0' width='1.5' height='200' fill='#7a5430' fill-opacity='0.6'/>)";
    const std::string cap = R"(<defs><linearGradient id='c' x1='0%' y1='0%' x2='0%' y2='100%'>
<stop offset='0%' stop-color='#f6d27a'/><stop offset='100%' stop-color='#9a6518'/></linearGradient></defs>
<path d='M14,34 L106,34 L96,6 Q60,0 24,6 Z' fill='url(#c)' stroke='#5a3a0c' stroke-width='2'/>
<circle cx='60' cy='6' r='6' fill='#f2b84b' stroke='#5a3a0c' stroke-width='1.5'/>)";
    // The ellipse's top and bottom lie at y = 4 and y = 216 (110 ∓ 106), where the curved ribs
    // meet. With its stroke it stays 2.5 px inside the picture on each side.
    const std::string body = R"(<defs><radialGradient id='b' cx='50%' cy='45%' r='60%'>
<stop offset='0%' stop-color='#ffe3a0'/><stop offset='35%' stop-color='#f7a046'/><stop offset='80%' stop-color='#c8332a'/>
<stop offset='100%' stop-color='#7c1a1a'/></radialGradient></defs>
<ellipse cx='90' cy='110' rx='86' ry='106' fill='url(#b)' stroke='#6b1612' stroke-width='3'/>
<path d='M90,4 C40,30 40,190 90,216' stroke='#f2b84b' stroke-opacity='0.7' stroke-width='3' fill='none'/>
<path d='M90,4 C140,30 140,190 90,216' stroke='#f2b84b' stroke-opacity='0.7' stroke-width='3' fill='none'/>
<path d='M90,4 C10,40 10,180 90,216' stroke='#f2b84b' stroke-opacity='0.45' stroke-width='2.5' fill='none'/>
<path d='M90,4 C170,40 170,180 90,216' stroke='#f2b84b' stroke-opacity='0.45' stroke-width='2.5' fill='none'/>
<line x1='90' y1='4' x2='90' y2='216' stroke='#f2b84b' stroke-opacity='0.6' stroke-width='3'/>
<ellipse cx='62' cy='70' rx='20' ry='34' fill='#ffffff' fill-opacity='0.18'/>)";
    // The cap's gradient turned upside down, so the dark edge of each metal piece faces away from
    // the body at neither end by chance: here the dark stop is at the top, next to the body.
    const std::string bottom = R"(<defs><linearGradient id='c' x1='0%' y1='0%' x2='0%' y2='100%'>
<stop offset='0%' stop-color='#9a6518'/><stop offset='100%' stop-color='#f6d27a'/></linearGradient></defs>
<path d='M18,2 L78,2 L70,24 L26,24 Z' fill='url(#c)' stroke='#5a3a0c' stroke-width='2'/>)";
    const std::string tassel = R"(<defs><linearGradient id='t' x1='0%' y1='0%' x2='0%' y2='100%'>
<stop offset='0%' stop-color='#d8402e'/><stop offset='100%' stop-color='#8e1c18' stop-opacity='0.85'/></linearGradient></defs>
<circle cx='18' cy='8' r='7' fill='#f2b84b'/>
<path d='M10,14 L26,14 L32,110 L4,110 Z' fill='url(#t)'/>
<path d='M12,20 L8,108 M18,20 L18,110 M24,20 L28,108' stroke='#f6c0a0' stroke-opacity='0.35' stroke-width='1.5'/>)";
    const std::string glow = R"(<defs><radialGradient id='g' cx='50%' cy='50%' r='50%'>
<stop offset='0%' stop-color='#ffd9a0' stop-opacity='0.75'/><stop offset='40%' stop-color='#f7a046' stop-opacity='0.3'/>
<stop offset='100%' stop-color='#f7a046' stop-opacity='0'/></radialGradient></defs>
<circle cx='200' cy='200' r='200' fill='url(#g)'/>)";
    // These sizes reappear in the skin of LanternSkeleton and must be changed there too. The 400
    // px glow is the largest part, so the page can never be smaller than that.
    return {{"cord", 8, 200, cord},     {"cap", 120, 36, cap},       {"body", 180, 220, body},
            {"bottom", 96, 26, bottom}, {"tassel", 36, 112, tassel}, {"glow", 400, 400, glow}};
}

// A chain of bones, each listed after its parent. The cord's -90° and the lantern's +90° cancel,
// so the lantern's axes are upright again 200 below the hook. The tassel starts another 236 lower,
// at -436.
json LanternSkeleton() {
    // The root is the hook; the cord hangs down its bone's x axis (rotation -90).
    json bones = json::array({
        {{"name", "root"}},
        {{"name", "cord"}, {"parent", "root"}, {"rotation", -90}, {"length", 200}},
        {{"name", "lantern"}, {"parent", "cord"}, {"x", 200}, {"rotation", 90}},
        {{"name", "tassel"}, {"parent", "lantern"}, {"y", -236}, {"rotation", -90}, {"length", 110}},
    });
    // Only the glow is additive; the other slots name no blend. Each slot shares its name with its
    // attachment, which is also the region name in the atlas.
    json slots = json::array({
        {{"name", "glow"}, {"bone", "lantern"}, {"attachment", "glow"}, {"blend", "additive"}},
        {{"name", "cord"}, {"bone", "cord"}, {"attachment", "cord"}},
        {{"name", "tassel"}, {"bone", "tassel"}, {"attachment", "tassel"}},
        {{"name", "body"}, {"bone", "lantern"}, {"attachment", "body"}},
        {{"name", "cap"}, {"bone", "lantern"}, {"attachment", "cap"}},
        {{"name", "bottom"}, {"bone", "lantern"}, {"attachment", "bottom"}},
    });
    // Offsets are picture centres in bone space. The body spans y -14 to -234, the cap 6 to -30
    // and the bottom -223 to -249, so they overlap and leave no gap. The cord and tassel are
    // turned by 90° to undo their bones' -90°.
    json skin = {
        {"glow", {{"glow", {{"y", -124}, {"width", 400}, {"height", 400}}}}},
        {"cord", {{"cord", {{"x", 100}, {"rotation", 90}, {"width", 8}, {"height", 200}}}}},
        {"tassel", {{"tassel", {{"x", 52}, {"rotation", 90}, {"width", 36}, {"height", 112}}}}},
        {"body", {{"body", {{"y", -124}, {"width", 180}, {"height", 220}}}}},
        {"cap", {{"cap", {{"y", -12}, {"width", 120}, {"height", 36}}}}},
        {"bottom", {{"bottom", {{"y", -236}, {"width", 96}, {"height", 26}}}}},
    };
    // Turning the root swings the whole chain. The tassel turns against it, reaching its extremes
    // half a second later, so it stays nearer to plumb: at 0 s, -5 + 4 = -1°. First and last keys
    // are equal, which closes the 4 s loop.
    json moren = {
        {"bones",
         {{"root",
           {{"rotate", {Key(0, "value", -5, kEaseInOut), Key(2, "value", 5, kEaseInOut), Key(4, "value", -5)}}}},
          {"tassel",
           {{"rotate",
             {Key(0, "value", 4, kEaseInOut), Key(0.5, "value", 6, kEaseInOut), Key(2.5, "value", -6, kEaseInOut),
              Key(4, "value", 4)}}}}}},
        {"slots",
         {{"glow",
           {{"color",
             {ColorKey(0, "#ffffffc0", kEaseInOut), ColorKey(0.7, "#ffffffff", kEaseInOut),
              ColorKey(1.3, "#ffffffa8", kEaseInOut), ColorKey(2.2, "#ffffffe8", kEaseInOut),
              ColorKey(3.1, "#ffffffb0", kEaseInOut), ColorKey(4, "#ffffffc0")}}}}}}};
    return {{"skeleton", {{"name", "lantern"}, {"width", 400}, {"height", 560}, {"atlas", "lantern"}}},
            {"bones", bones},
            {"slots", slots},
            {"skins", {{{"name", "default"}, {"attachments", skin}}}},
            {"events", {{"over", json::object()}}},
            {"animations", {{"moren", moren}}}};
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists. Asking for help exits
    // with 0, a wrong number of arguments with 2.
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: pb_skelgen ASSETS_FOLDER\nwrites Skeleton/Lotus/* and Skeleton/Lantern/* under it\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string root = std::string(argv[1]) + "/Skeleton";
    // Surfaces need no SDL subsystem, hence the 0. IMG_Init returns the formats it made ready, so
    // 0 means that PNG is not available.
    if (SDL_Init(0) != 0 || IMG_Init(IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "skelgen: SDL: %s\n", SDL_GetError());
        return 1;
    }
    // The && stops at the first failure: if the lotus fails, the lantern is not attempted. The
    // skeleton files are written only after both atlases, which also guarantees that their folders
    // exist.
    bool ok =
        WriteAtlas(root + "/Lotus", "lotus", LotusParts()) && WriteAtlas(root + "/Lantern", "lantern", LanternParts());
    if (ok) {
        WriteJson(root + "/Lotus/lotus.json", LotusSkeleton());
        WriteJson(root + "/Lantern/lantern.json", LanternSkeleton());
    }
    IMG_Quit();
    SDL_Quit();
    return ok ? 0 : 1;
}
