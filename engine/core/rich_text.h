// Placeholder for the shared rich-text object: it keeps the default font the game object sets; text rendering
// follows later.
#pragma once

#include <string>

class RichText {
 public:
  static RichText& Shared() {
    static RichText text;
    return text;
  }
  void SelectFont(const char* face, int height, int weight) {
    m_face = face ? face : "";
    m_height = height;
    m_weight = weight;
  }
  void SetWrap(bool on) { m_wrap = on; }

  const std::string& Face() const { return m_face; }
  int Height() const { return m_height; }
  int Weight() const { return m_weight; }
  bool Wrap() const { return m_wrap; }

 private:
  std::string m_face;
  int m_height = 0;
  int m_weight = 0;
  bool m_wrap = false;
};
