#pragma once

// Whether the desktop blends translucent windows with what lies below them:
// a compositing manager runs. Lightweight desktops (and a bare X server)
// have none. GUI thread; needs the application object.
class Compositing {
public:
    // On X11: the selection _NET_WM_CM_S<screen> of the program's screen has
    // an owner, which a compositing manager holds while it runs. Anywhere
    // else (Wayland, which always composites; the offscreen platform of the
    // tests) true.
    static bool isActive();
};
