#pragma once

// Turns JSON texts into the scrambled transport text of the device service and back.
class DataEncodeRepository {
public:
    DataEncodeRepository() = default;
};
