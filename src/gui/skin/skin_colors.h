// The colours of the program's own skin, in one place so every window draws the same look.
#pragma once

#include <QColor>

namespace skin {

// The frame pair every dialog passes: the blue of the frame and caption, and white.
inline const QColor kFrameBlue{50, 82, 143};
inline const QColor kFrameWhite{255, 255, 255};
// The body of dialogs and the box pane.
inline const QColor kPaneBlue{117, 148, 205};
// A lighter blue for highlights on the caption strip and the buttons.
inline const QColor kLightBlue{155, 181, 227};
inline const QColor kPaleBlue{214, 228, 254};
inline const QColor kMidBlue{80, 119, 188};
// The two row colours of the media list.
inline const QColor kRowLight{239, 245, 255};
inline const QColor kRowDark{207, 225, 255};

}  // namespace skin
