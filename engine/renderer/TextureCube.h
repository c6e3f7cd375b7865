// TextureCube: a cube-map texture made of six face images (positive x, negative x, positive y,
// negative y, positive z, negative z), drawn by the sky-box background. GL thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/renderer/Texture2D.h"

namespace engine {

class TextureCube : public Texture2D {
  public:
    // Autoreleased; null when the cube cannot be made.
    static TextureCube* create(const std::string& positiveX, const std::string& negativeX,
                               const std::string& positiveY, const std::string& negativeY,
                               const std::string& positiveZ, const std::string& negativeZ);

    TextureCube();
    ~TextureCube() override;

    // Faces whose file is missing or does not decode stay undefined; images in other formats than
    // RGBA8888 and RGB888 are converted first, so every uploaded face has the right layout.
    bool init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
              const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);
    void setTexParameters(const TexParams& params);

    const std::vector<std::string>& getImagePaths() const { return imagePaths_; }
    // How many faces were uploaded by the last init.
    int getUploadedFaceCount() const { return uploadedFaces_; }

  private:
    std::vector<std::string> imagePaths_;
    int uploadedFaces_ = 0;
};

}  // namespace engine
