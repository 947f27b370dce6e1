#pragma once

#include <opencv2/core.hpp>

// The coloured thermal picture with the outlines of the visible scene drawn
// over it (display mode 2). Called on the user-interface thread for each
// redraw of a fused camera, with images the caller holds.
//
// thermal: the palette image, 8-bit BGR, any size; visible: the decoded visible
// frame, 8-bit BGR, W x H, which sets the size of the work; output: becomes
// W x H 8-bit BGR (it may be the thermal image itself). xOffset, yOffset and
// sizeDelta are the camera's visible alignment, read once: a size delta above
// 1000 turns the whole alignment off for the call. Edges are taken from
// (x + xOffset, y + yOffset) of the edge map enlarged by sizeDelta in both
// directions, so positive offsets move them left and up.
//
// Never throws: a size delta that leaves no edge map (at or below -W or -H)
// gives the resized thermal picture alone, and inputs that are not 8-bit
// three-channel images (an empty one included) leave the output as it was.
void FuseVisibleEdges(const cv::Mat& thermal, const cv::Mat& visible, cv::Mat& output, int xOffset,
                      int yOffset, int sizeDelta);

// The last step of FuseVisibleEdges on its own: brightens `thermal` (8-bit
// BGR) into `output` wherever the 8-bit `edges` map, read at (x + xOffset,
// y + yOffset), holds an edge. An edge e adds (2e) mod 256 to each channel,
// capped at 255, when that is above 50. Inputs as above, edges of any size.
void OverlayEdgeMap(const cv::Mat& thermal, const cv::Mat& edges, cv::Mat& output, int xOffset,
                    int yOffset);

// The views' rule for the stored alignment: when any of the three values is
// above 1000, all three become 0. Returns true when it reset them.
bool ResetVisibleAlignmentIfOutOfRange(int& xOffset, int& yOffset, int& sizeDelta);
