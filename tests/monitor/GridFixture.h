#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <array>
#include <memory>
#include <opencv2/core.hpp>

#include "TestSupport.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/Palette.h"
#include "camera/ViewRecord.h"

// The colour a palette gives a thermal value, as a grid cell shows it.
inline QColor paletteColour(int palette, int value) {
  cv::Mat grey(1, 1, CV_8UC1, cv::Scalar(value));
  cv::Mat colour;
  ColorizeImage(grey, colour, palette);
  const cv::Vec3b bgr = colour.at<cv::Vec3b>(0, 0);
  return QColor(bgr[2], bgr[1], bgr[0]);
}

// A view record with 200 real units named "Cam-<n>" (all of group 1) in a
// temporary program folder, and a work area that gives the grid a client
// area of 1000 x 600 and the trend a width of 745.
class GridFixture : public ::testing::Test {
 protected:
  GridFixture() {
    view.initPaths(home.path());
    view.m_nWorkRight = 1615;
    view.m_nWorkBottom = 915;
    for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
      units[i] = std::make_unique<CDlgLive>(i);
      units[i]->m_strPos = QStringLiteral("Cam-%1").arg(i + 1);
      view.m_pLive[i] = units[i].get();
    }
  }
  ~GridFixture() override {
    for (int i = 0; i < ViewRecord::kCameraCount; ++i) units[i]->m_pLink = nullptr;
  }

  CDlgLive& unit(int i) { return *units[i]; }

  // Gives camera i a link of the given sensor size (no sockets), as linking does.
  CameraLink& link(int i, int width = 160, int height = 120) {
    links[i] = std::make_unique<CameraLink>(nullptr, &units[i]->m_lock, i);
    links[i]->Initialize(width, height);
    units[i]->m_pLink = links[i].get();
    units[i]->m_nWidth = width;
    units[i]->m_nHeight = height;
    return *links[i];
  }

  // One unit tick with a worker pass inside it, as the application runs them:
  // the grid tells camera i's unit the style of its cell, the unit's worker
  // step makes the picture, and the grid's next tick shows it.
  template <typename Grid>
  void drawCell(Grid& grid, int i) {
    grid.DrawCamera(i);
    units[i]->MakeCellPictures();
    grid.DrawCamera(i);
  }

  // A uniform automatic-gain image of the sensor size.
  void fillThermal(int i, int width, int height, int value) {
    units[i]->m_matThermal = cv::Mat(height, width, CV_8UC1, cv::Scalar(value));
  }

  testsupport::ProgramHome home;
  ViewRecord view;
  // Links are declared after the units so that they go first.
  std::array<std::unique_ptr<CDlgLive>, ViewRecord::kCameraCount> units;
  std::array<std::unique_ptr<CameraLink>, ViewRecord::kCameraCount> links;
};
