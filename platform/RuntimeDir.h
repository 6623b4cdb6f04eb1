#pragma once

// On a console without a desktop login XDG_RUNTIME_DIR is not set, and Qt
// warns about it on every start. provide() points it at a private folder of
// the user's cache (mode 0700) before the application is made; a variable
// that is set is left alone.
class RuntimeDir
{
public:
    static void provide();
};
