#pragma once
#include "foundation/UParameter.h"

// Test-only access to the settings singleton: tests prepare hives, then load a fresh instance.
class TFCParameterTestAccess {
public:
    // Drops the current instance and loads a new one from the hives as they are now.
    static TFCParameter& fresh() {
        drop();
        return TFCParameter::Instance();
    }
    static void drop() { TFCParameter::Singleton().reset(); }
    // Constructs directly, as a second instance would be made.
    static void constructDirectly() { TFCParameter second; }
};
