#pragma once

// Registers the player's QML types in the module "Vantiro":
//   MpvPlayer       the engine (create one per player screen, or pass one in)
//   VideoView       the video item showing an MpvPlayer
//   PlayerControls  singleton with the volume/seek steps, track choice and
//                   time texts used by the control bar
// Call once at start, before any QML is loaded.
void registerPlayerQmlTypes();

// Chooses the scene graph's graphics API before the first window: OpenGL when
// an OpenGL context can be made (the video item needs it), otherwise the
// software scene graph (the video then uses libmpv's software renderer).
// Returns true for OpenGL.
bool selectVideoGraphicsApi();
