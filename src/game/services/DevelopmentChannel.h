// DevelopmentChannel: the channel SdkManager uses until the store channel is set.
#pragma once

#include "game/services/EditorLoginChannel.h"
#include "game/services/GTSaveChannel.h"

namespace game {
namespace Sdk {

// The development stand-in for the store channel: the login role of EditorLoginChannel and
// the save role of GTSaveChannel in one channel object.
class DevelopmentChannel : public EditorLoginChannel, public GTSaveChannel {
public:
    void OnInitialize() override { EditorLoginChannel::OnInitialize(); }
    void OnAppQuit() override {}
};

}  // namespace Sdk
}  // namespace game
