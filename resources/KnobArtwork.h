#pragma once

// Written by korvane-artwork (make artwork) from the alpha channels of knob_big.png and
// knob_shadow.png. Regenerate it with the images rather than editing it.
namespace KnobArtwork
{
// knob_big.png: the body's diameter and its centre of rotation, in image pixels. The
// pointer stands at 12 o'clock when the image is not rotated.
inline constexpr float kImageBody = 536.00f;
inline constexpr float kImagePivotX = 304.00f;
inline constexpr float kImagePivotY = 304.00f;
inline constexpr float kImageAngle = 0.0f;

// knob_shadow.png: the body's diameter in shadow pixels, and the shadow's point that lies
// under the knob's centre.
inline constexpr float kShadowBody = 533.53f;
inline constexpr float kShadowCentreX = 398.60f;
inline constexpr float kShadowCentreY = 378.32f;

// How far the shadow's own centre lies from the knob's centre, in body diameters: the
// light comes from above.
inline constexpr float kShadowDropX = 0.012f;
inline constexpr float kShadowDropY = 0.050f;
} // namespace KnobArtwork
