#include "engine/renderer/TextureAtlas.h"

#include "engine/renderer/Texture2D.h"

namespace engine {

TextureAtlas::TextureAtlas() = default;
TextureAtlas::~TextureAtlas() {
    if (texture_)
        texture_->release();
}
bool TextureAtlas::initWithTexture(Texture2D*, long) {
    return false;
}
void TextureAtlas::setTexture(Texture2D* texture) {
    if (texture)
        texture->retain();
    if (texture_)
        texture_->release();
    texture_ = texture;
}
VertexQuad* TextureAtlas::getQuads() {
    dirty_ = true;
    return quads_;
}
void TextureAtlas::updateQuad(const VertexQuad*, long) {}
void TextureAtlas::insertQuad(const VertexQuad*, long) {}
void TextureAtlas::removeQuadAtIndex(long) {}
bool TextureAtlas::increaseTotalQuadsWith(long) {
    return false;
}
bool TextureAtlas::resizeCapacity(long) {
    return false;
}
void TextureAtlas::drawQuads() {
    drawNumberOfQuads(totalQuads_, 0);
}
void TextureAtlas::drawNumberOfQuads(long, long) {}
std::string TextureAtlas::getDescription() const {
    return "<TextureAtlas | totalQuads = 0>";
}

}  // namespace engine
