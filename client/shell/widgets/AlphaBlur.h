#pragma once

// Internal to the painted widgets: the blur behind CustomShadowEffect's shadow.

#include <QImage>

// Blurs only the alpha channel of an image in place, approximating a Gaussian
// whose visible reach is about `radius` pixels (three box passes in each
// direction; pixels outside the image count as transparent). The result is a
// premultiplied ARGB image holding black at the blurred alpha, which is all a
// shadow needs before it is coloured. A radius below 1 leaves the alpha unchanged
// but still converts the image.
void BlurAlphaChannel(QImage& image, double radius);
