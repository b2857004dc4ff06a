// A small skeleton and atlas shared by the runtime's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skeletal/SkeletonJson.h"

namespace skeltest {

// Each region is x, y, width and height in page pixels, and tests derive texture coordinates from
// these numbers: "leaf" starts at 96 and is 16 wide, so its right edge is u = 112 / 256. Only the
// "moren" skin uses "alt", so a region name tells which skin supplied an attachment.
inline const char* kAtlas = R"({"image": "parts.png", "size": [256, 128],
  "regions": {"body": [0, 0, 64, 32], "arm": [64, 0, 32, 16], "leaf": [96, 0, 16, 16], "alt": [0, 64, 64, 64]}})";

// Parses afresh on each call. A parse error is recorded with EXPECT, since ASSERT needs a function
// returning void, so the result is handed on even then and may be null.
inline std::shared_ptr<const skeletal::Atlas> TestAtlas() {
    auto r = skeletal::ParseAtlas(kAtlas, "parts.atlas.json", "parts.png");
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r.atlas;
}

// The returned function captures the shared pointer by value, which keeps the atlas alive as long
// as the lookup. Any name but "parts" sets the error and returns null; the loader puts its own
// path before that text, as in "skeleton.atlas: no atlas other".
inline skeletal::AtlasLookup TestAtlases() {
    auto atlas = TestAtlas();
    return [atlas](const std::string& name, std::string& error) -> std::shared_ptr<const skeletal::Atlas> {
        if (name == "parts") return atlas;
        error = "no atlas " + name;
        return nullptr;
    };
}

// root → body → arm; leaf on root. Animations:
//   spin     rotate arm 0 → 90 (linear) over 1 s, events "tick" at 0.25 and "over" at 1
//   wave     arm rotate 30, body translate; 0.5 s
//   colours  slot colour and attachment keys
inline const char* kSkeleton = R"({
  "skeleton": {"name": "test", "width": 200, "height": 200, "atlas": "parts"},
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "body", "x": 50, "length": 40},
    {"name": "body", "parent": "root", "x": 10, "y": 20, "rotation": 90},
    {"name": "tip", "parent": "root", "y": -30}
  ],
  "slots": [
    {"name": "body", "bone": "body", "attachment": "body"},
    {"name": "arm", "bone": "arm", "attachment": "arm", "color": "#ff8000"},
    {"name": "leaf", "bone": "tip", "attachment": "leaf", "blend": "additive"}
  ],
  "skins": [
    {"name": "default", "attachments": {
      "body": {"body": {"width": 64, "height": 32}},
      "arm": {"arm": {"x": 16}},
      "leaf": {"leaf": {"type": "mesh", "vertices": [0, 0, 10, 0, 10, 10, 0, 10], "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                        "triangles": [0, 1, 2, 0, 2, 3]}}
    }},
    {"name": "moren", "attachments": {
      "body": {"body": {"region": "alt", "width": 64, "height": 64}},
      "leaf": {"leaf": {"type": "linkedmesh", "parent": "leaf", "skin": "default", "region": "alt"}}
    }}
  ],
  "events": {"tick": {"int": 3}, "over": {}},
  "animations": {
    "spin": {
      "bones": {"arm": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]}},
      "events": [{"time": 0.25, "name": "tick"}, {"time": 1, "name": "over"}]
    },
    "wave": {
      "bones": {"arm": {"rotate": [{"time": 0, "value": 30}]},
                "body": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.5, "x": 8, "y": 4}]}}
    },
    "colours": {
      "slots": {"arm": {"color": [{"time": 0, "color": "#ffffff"}, {"time": 1, "color": "#00000000"}],
                        "attachment": [{"time": 0, "name": "arm"}, {"time": 0.5, "name": ""}]}},
      "drawOrder": [{"time": 0.5, "order": ["leaf", "arm", "body"]}]
    },
    "zero": {}
  }
})";

// Tests that need altered data pass their own text. A load error fails the test without stopping
// it, so callers that must not go on with null data assert on the result themselves.
inline std::shared_ptr<const skeletal::SkeletonData> LoadTest(const std::string& text = kSkeleton) {
    auto r = skeletal::SkeletonJson::Parse(text, "test.json", TestAtlases());
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r.data;
}

}  // namespace skeltest
