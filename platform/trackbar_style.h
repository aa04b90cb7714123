// The style the dialog's sliders draw with: the application's own, with the
// tick marks drawn on their own.
#pragma once

class QStyle;

// Some styles (Fusion among them) draw the ticks in the pen that painting an
// uncached groove left behind, so a slider freshly enabled or resized shows
// the focus colour without having the focus. Painting the ticks in a pass of
// their own gives them the style's tick colour for the slider's real state.
// One shared instance, owned by the application.
QStyle* TrackbarStyle();
