/*
 * Computes the vertex grid of a nine-slice or single-quad image. Sizes are first brought to
 * texture pixels, then the trimmed margins are weighed against the caps, which gives the texture
 * coordinates in u and v and the positions in xs and ys. Positions are divided back to points.
 * Both passes must treat the margins alike, or a slice would show the wrong part of the picture.
 */
#include "engine/ui/Scale9Geometry.h"

#include <algorithm>

namespace engine::ui {

namespace {

// first, last: the cap lengths beyond the trimmed margins along one texture axis.
void sliceAxis(float start, float first, float capCentre, float last, float extent, float size,
               float out[4]) {
    // A negative first or last means that the trimmed margin is wider than the cap and eats into
    // the centre. With start 100, first -4, centre 30, last 10 and extent 36, the centre shrinks
    // to 26 and the cuts fall at 100, 100, 126 and 136 before the division by size.
    const float centre = capCentre + std::min(first, 0.0f) + std::min(last, 0.0f);
    out[0] = start / size;
    out[1] = (start + std::max(first, 0.0f)) / size;
    out[2] = (start + std::max(first, 0.0f) + centre) / size;
    out[3] = (start + extent) / size;
}

}  // namespace

Scale9Geometry buildScale9Geometry(const Scale9Input& in) {
    const float s = in.contentScale > 0.0f ? in.contentScale : 1.0f;
    Rect cap(in.capInsets.origin.x * s, in.capInsets.origin.y * s, in.capInsets.size.width * s,
             in.capInsets.size.height * s);
    Rect rect(in.rect.origin.x * s, in.rect.origin.y * s, in.rect.size.width * s, in.rect.size.height * s);
    Size untrimmed(in.untrimmedSize.width * s, in.untrimmedSize.height * s);
    const Vec2 offset(in.offset.x * s, in.offset.y * s);
    if (in.simple)
        cap = Rect(0, 0, in.untrimmedSize.width * s, in.untrimmedSize.height * s);

    // The margins are the empty borders trimmed off the frame. An untrimmed width of 100, a frame
    // 80 wide and an offset of 4 give 14 on the left and 6 on the right.
    const float marginLeft = offset.x + (untrimmed.width - rect.size.width) / 2.0f;
    const float marginBottom = offset.y + (untrimmed.height - rect.size.height) / 2.0f;
    const float marginRight = untrimmed.width - rect.size.width - marginLeft;
    const float marginTop = untrimmed.height - rect.size.height - marginBottom;
    // The guide border takes one pixel from each side. This waits until the margins are known,
    // because they compare untrimmed with a rect not yet reduced; earlier, each margin would come
    // out 1 short.
    if (in.ninePatch)
        untrimmed = Size(untrimmed.width - 2.0f, untrimmed.height - 2.0f);
    // Without insets the picture is cut into thirds, here of the size left after the guide border:
    // 92 becomes 90, so each part is 30.
    if (cap.equals(Rect::ZERO))
        cap = Rect(untrimmed.width / 3, untrimmed.height / 3, untrimmed.width / 3, untrimmed.height / 3);
    if (in.ninePatch)
        rect =
            Rect(rect.origin.x + 1.3f, rect.origin.y + 1.3f, rect.size.width - 2.0f, rect.size.height - 2.0f);

    // An unset texture size would otherwise divide by zero.
    const float texW = in.textureSize.width > 0.0f ? in.textureSize.width : 1.0f;
    const float texH = in.textureSize.height > 0.0f ? in.textureSize.height : 1.0f;
    const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const int n = in.simple ? 2 : 4;
    float u[4], v[4];
    if (in.simple) {
        // In a rotated frame the picture's height runs along u and its width along v, so h and w
        // change places.
        u[0] = x / texW;
        u[1] = (x + (in.rotated ? h : w)) / texW;
        v[0] = in.rotated ? y / texH : (y + h) / texH;
        v[1] = in.rotated ? (y + w) / texH : y / texH;
    } else if (!in.rotated) {
        // Insets are measured on the untrimmed picture, while the texture holds the trimmed one,
        // so each cap loses its margin first.
        sliceAxis(x, cap.origin.x - marginLeft, cap.size.width,
                  untrimmed.width - cap.origin.x - cap.size.width - marginRight, w, texW, u);
        // v runs from the bottom row (y + height) to the top row (y).
        const float first = cap.origin.y - marginTop;
        const float last = untrimmed.height - cap.origin.y - cap.size.height - marginBottom;
        const float centre = cap.size.height + std::min(first, 0.0f) + std::min(last, 0.0f);
        v[0] = (y + h) / texH;
        v[1] = (y + std::max(first, 0.0f) + centre) / texH;
        v[2] = (y + std::max(first, 0.0f)) / texH;
        v[3] = y / texH;
    } else {
        // For a rotated frame u climbs the picture from bottom to top and v runs from left to
        // right, hence the bottom cap comes first here.
        sliceAxis(x, untrimmed.height - cap.origin.y - cap.size.height - marginBottom, cap.size.height,
                  cap.origin.y - marginTop, h, texW, u);
        sliceAxis(y, cap.origin.x - marginLeft, cap.size.width,
                  untrimmed.width - cap.origin.x - cap.size.width - marginRight, w, texH, v);
    }

    const float ml = marginLeft / s, mt = marginTop / s, mr = marginRight / s, mb = marginBottom / s;
    const Size& p = in.preferredSize;
    float xs[4], ys[4];
    if (in.simple) {
        // The trimmed margins stretch with the picture. Margins of 14 and 6 on an untrimmed width
        // of 100 drawn 200 wide put the quad between 28 and 188.
        const float hs = untrimmed.width > 0.0f ? p.width / (untrimmed.width / s) : 0.0f;
        const float vs = untrimmed.height > 0.0f ? p.height / (untrimmed.height / s) : 0.0f;
        xs[0] = ml * hs;
        xs[1] = p.width - mr * hs;
        ys[0] = mb * vs;
        ys[1] = p.height - mt * vs;
    } else {
        const float left = cap.origin.x / s;
        const float right = (untrimmed.width - cap.origin.x - cap.size.width) / s;
        const float centreW = cap.size.width / s;
        const float top = cap.origin.y / s;
        const float bottom = (untrimmed.height - cap.origin.y - cap.size.height) / s;
        const float centreH = cap.size.height / s;
        float sizableW = p.width - left - right;
        float sizableH = p.height - top - bottom;
        // A zero-wide centre has nothing to stretch; the trim margins then keep their own size
        // instead of being scaled by an infinite factor.
        const float hs = centreW > 0.0f ? sizableW / centreW : 1.0f;
        const float vs = centreH > 0.0f ? sizableH / centreH : 1.0f;
        float a = left - ml, b = right - mr, c = top - mt, d = bottom - mb;
        float x0 = ml, y0 = mb;
        // The left cap is wholly trimmed away and the picture starts inside the stretched centre.
        // With a cap of 10, a margin of 14 and a factor of 2, x0 becomes 18, which is 10 + 4 * 2,
        // and the centre loses 8.
        if (a < 0) {
            x0 -= a * (hs - 1);
            sizableW += a * hs;
            a = 0;
        }
        if (b < 0)
            sizableW += b * hs;
        if (c < 0)
            sizableH += c * vs;
        if (d < 0) {
            y0 -= d * (vs - 1);
            sizableH += d * vs;
            d = 0;
        }
        b = std::max(b, 0.0f);
        c = std::max(c, 0.0f);
        xs[0] = x0;
        if (sizableW >= 0) {
            xs[1] = x0 + a;
            xs[2] = xs[1] + sizableW;
            xs[3] = xs[2] + b;
        } else {
            // Smaller than the caps: the centre vanishes and the caps shrink in proportion (no caps
            // at all leave nothing to shrink).
            const float r = a + b > 0.0f ? p.width / (a + b) : 0.0f;
            xs[1] = x0 + a * r;
            xs[2] = xs[1];
            xs[3] = xs[1] + b * r;
        }
        // Rows go up from the bottom, so the bottom cap d precedes the top cap c.
        ys[0] = y0;
        if (sizableH >= 0) {
            ys[1] = y0 + d;
            ys[2] = ys[1] + sizableH;
            ys[3] = ys[2] + c;
        } else {
            const float r = d + c > 0.0f ? p.height / (d + c) : 0.0f;
            ys[1] = y0 + d * r;
            ys[2] = ys[1];
            ys[3] = ys[1] + c * r;
        }
    }

    Scale9Geometry out;
    out.vertices.resize(static_cast<size_t>(n * n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Scale9Vertex& vertex = out.vertices[static_cast<size_t>(n * i + j)];
            vertex.position = Vec2(xs[j], ys[i]);
            // In a rotated frame the row chooses u and the column chooses v, matching how the two
            // arrays were filled.
            vertex.texCoord = in.rotated ? Vec2(u[i], v[j]) : Vec2(u[j], v[i]);
        }
    }
    // Two triangles for one cell of the grid, four vertices to a row. The centre cell adds 5 and
    // uses vertices 5, 6, 9 and 10.
    static constexpr uint16_t kCell[] = {4, 0, 5, 1, 5, 0};
    if (in.simple) {
        out.indices = {0, 1, 2, 3, 2, 1};
    } else {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (uint16_t k : kCell)
                    out.indices.push_back(static_cast<uint16_t>(k + 4 * i + j));
    }
    return out;
}

}  // namespace engine::ui
