// The layouts of the panels of the wave page (1) and the envelope page (2), and the wave page's
// panels while they are placeholders that draw nothing and take no mouse; the racks' wave page
// buttons do not open the page yet, so no page is shown without its way back.
#pragma once

#include "voice_editor/ui/map.h"

class WoiceEdit;

// The layout records of the page panels (all anchored left and top with a fixed size, but the
// overtone list, which reaches down to the client's bottom).
constexpr rzuiLayout rzuiWave_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 24, 512, 128, 256};
constexpr rzuiLayout rzuiWaveHead_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 8, 544, 104, 24};
constexpr rzuiLayout rzuiSines_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_BOTTOM_MARGIN, 8, 344, 400, 0};
constexpr rzuiLayout rzuiWavePreset_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 368, 184, 400,
                                           32};
constexpr rzuiLayout rzuiEnvelope_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 24, 512, 128, 256};
constexpr rzuiLayout rzuiEnveHead_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 8, 544, 104, 24};
constexpr rzuiLayout rzuiReleaseTime_layout{RZUI_LEFT | RZUI_WIDTH | RZUI_TOP | RZUI_HEIGHT, 8, 232, 400, 24};

// A page panel to come: its layout and part count, nothing drawn.
template <int Parts> class rzuiPagePlaceholder : public rzui {
  public:
    bool create(WoiceEdit* document, const rzuiLayout& layout) {
        document_ = document;
        return document && init(layout, Parts);
    }
    void draw(rzuiCursor*) override {}

  protected:
    WoiceEdit* document_ = nullptr;
};

template <int Parts> class rzuiMapPlaceholder : public rzuiMap {
  public:
    bool create(WoiceEdit* document, const rzuiLayout& layout) {
        document_ = document;
        return document && init(layout, Parts);
    }
    void draw(rzuiCursor*) override {}
    bool redraw_map() override { return true; }

  protected:
    WoiceEdit* document_ = nullptr;
};

class rzuiWave : public rzuiMapPlaceholder<31> {
  public:
    bool create(WoiceEdit* document) { return rzuiMapPlaceholder::create(document, rzuiWave_layout); }
};
class rzuiWaveHead : public rzuiPagePlaceholder<3> {
  public:
    bool create(WoiceEdit* document) { return rzuiPagePlaceholder::create(document, rzuiWaveHead_layout); }
};
class rzuiSines : public rzuiPagePlaceholder<31> {
  public:
    bool create(WoiceEdit* document) { return rzuiPagePlaceholder::create(document, rzuiSines_layout); }
};
class rzuiWavePreset : public rzuiPagePlaceholder<6> {
  public:
    bool create(WoiceEdit* document) { return rzuiPagePlaceholder::create(document, rzuiWavePreset_layout); }
};
