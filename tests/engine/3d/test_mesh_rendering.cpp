// The renderer's 3D pieces drawn through real GL: buffers, vertex streams, attribute bindings,
// materials with their passes, and mesh commands batched by the renderer; plus the camera's
// frustum test. Pixels are read back at fixed points.
#include <gtest/gtest.h>

#include <vector>

#include "RendererTestSupport.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLHelpers.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/MeshVertexData.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/renderer/VertexData.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

namespace engine::test {
namespace {

// Draws small shapes of known colour and reads single pixels back, next to counts of draws, GL
// calls and references. Most tests take the same path: makeSquare builds the vertex data, its
// sub-mesh supplies the buffers, bindPasses gives each material pass its attribute binding, and
// fill puts it all in a command that the renderer queues and then draws. Passes have to be added
// before bindPasses runs, and counters are cleared just before the work they measure. Commands are
// queued by address, so they stay in scope until render returns. The vertex array setting is
// global, so the fixture saves it and puts it back.
constexpr uint32_t kRed = 0xFF0000FF;
// Packed as red, green, blue, alpha from the high byte down, so this is full green at full alpha.
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kClear = 0x00000000;

// The count runs from the last gl::resetCallCounts, so a test resets it after its set-up and
// before the calls it measures.
uint64_t calls(gl::Function f) {
    return gl::callCount(f);
}

Mat4 translation(float x, float y) {
    Mat4 m;
    Mat4::createTranslation(x, y, 0.0f, &m);
    return m;
}

// A square from (x, y) to (x + size, y + size) in pixels, each vertex position then colour, in two
// counter-clockwise triangles. With a gap, three unused floats sit between position and colour
// (an attribute the program does not have).
MeshVertexData* makeSquare(float x, float y, float size, const Vec4& color, bool gap = false,
                           std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3}) {
    std::vector<float> vertices;
    for (auto [px, py] : {std::pair{x, y}, {x + size, y}, {x, y + size}, {x + size, y + size}}) {
        vertices.insert(vertices.end(), {px, py, 0.0f});
        if (gap)
            vertices.insert(vertices.end(), {9.0f, 9.0f, 9.0f});
        vertices.insert(vertices.end(), {color.x, color.y, color.z, color.w});
    }
    // Attribute sizes are bytes and must follow the order of the floats pushed above. Colour
    // therefore starts at byte 12 of a 28 byte vertex, or at byte 24 of a 40 byte vertex with the
    // gap.
    std::vector<MeshVertexAttrib> attribs = {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12}};
    if (gap)
        attribs.push_back({3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12});
    attribs.push_back({4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_COLOR, 16});
    MeshVertexData::SubMesh part{"part", std::move(indices), AABB()};
    return MeshVertexData::create(vertices, attribs, {part});
}

class MeshRenderingTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        if (IsSkipped())
            return;
        // Read before a test can switch it, so that TearDown has the platform's own value to
        // restore.
        savedVAO_ = Configuration::getInstance()->supportsShareableVAO();
    }
    void TearDown() override {
        // Without a renderer the set-up may have stopped before the value was saved, and the
        // initial false must not overwrite the real setting.
        if (renderer_)
            Configuration::getInstance()->setSupportsShareableVAO(savedVAO_);
        RendererTest::TearDown();
    }

    // Repeated calls give the same shared state, which the binding test relies on when it expects
    // one binding from two calls.
    GLProgramState* colorState() {
        return GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_POSITION_COLOR);
    }
    // Makes a new state on each call, so a colour set here does not reach another pass or material
    // using the same program.
    GLProgramState* uniformColorState(const Vec4& color) {
        auto* state = GLProgramState::create(
            GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_U_COLOR));
        state->setUniformVec4("u_color", color);
        return state;
    }
    // A material drawing the mesh's first sub-mesh, with a binding for each pass.
    static void bindPasses(Material* material, MeshIndexData* indexData) {
        // A binding is made for one program state, so each pass needs its own even though all of
        // them draw the same sub-mesh.
        for (Technique* technique : material->getTechniques()) {
            for (Pass* pass : technique->getPasses())
                pass->setVertexAttribBinding(
                    VertexAttribBinding::create(indexData, pass->getGLProgramState()));
        }
    }
    // Needs a sub-mesh with an index buffer, as both buffers are dereferenced. The count comes
    // from that buffer, six for a square, and GL_UNSIGNED_SHORT matches the uint16_t indices of
    // makeSquare.
    static void fill(MeshCommand& cmd, Material* material, MeshIndexData* data) {
        cmd.init(0, material, data->getVertexBuffer()->getVBO(), data->getIndexBuffer()->getVBO(),
                 GL_TRIANGLES, GL_UNSIGNED_SHORT, data->getIndexBuffer()->getIndexNumber(), Mat4::IDENTITY,
                 0);
    }

    // The fixture's render host again: this renderer, one unit a pixel.
    void useFixtureHost() {
        // Clearing the current host makes getCurrent return one other than the director's, which
        // then needs this renderer and the pixel projection set on it again.
        RenderHost::setCurrent(nullptr);
        RenderHost* host = RenderHost::getCurrent();
        host->setRenderer(renderer_.get());
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
        host->loadMatrix(MatrixStackType::PROJECTION, projection);
    }

    bool savedVAO_ = false;
};

TEST_F(MeshRenderingTest, BuffersClampUpdatesAndRefuseEmptySizes) {
    // The arguments are bytes per vertex and then the number of vertices; zero for either gives
    // null.
    EXPECT_EQ(VertexBuffer::create(12, 0), nullptr);
    EXPECT_EQ(VertexBuffer::create(0, 5), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);

    // The switch is class-wide and takes effect at creation, so it is on for this one buffer,
    // which keeps its copy after the switch goes off.
    VertexBuffer::enableShadowCopy(true);
    VertexBuffer* buffer = VertexBuffer::create(4, 100);
    VertexBuffer::enableShadowCopy(false);
    ASSERT_NE(buffer, nullptr);
    // Every byte is 1, so any single byte of the shadow copy tells written data from the initial
    // 0.
    const std::vector<uint32_t> ones(10, 0x01010101);
    // Ten vertices from vertex 95 write five; a first vertex of -3 writes from vertex 0.
    EXPECT_TRUE(buffer->updateVertices(ones.data(), 10, 95));
    // At 4 bytes a vertex, byte 376 starts vertex 94 and byte 380 starts vertex 95. Only 100 - 95
    // = 5 of the ten vertices fit, and the copy must stay at 400 bytes.
    EXPECT_EQ(buffer->getShadowCopy()[94 * 4], 0);
    EXPECT_EQ(buffer->getShadowCopy()[95 * 4], 1);
    EXPECT_EQ(buffer->getShadowCopy().size(), 400u);
    EXPECT_TRUE(buffer->updateVertices(ones.data(), 2, -3));
    EXPECT_EQ(buffer->getShadowCopy()[0], 1);
    // Two vertices from 0 end at byte 7, so byte 8, the start of vertex 2, is still untouched.
    EXPECT_EQ(buffer->getShadowCopy()[2 * 4], 0);
    // Nothing to write, or a first vertex past the end, changes nothing.
    EXPECT_FALSE(buffer->updateVertices(nullptr, 1, 0));
    EXPECT_FALSE(buffer->updateVertices(ones.data(), 0, 0));
    // The last valid first vertex is 99; 100 is already past the end.
    EXPECT_FALSE(buffer->updateVertices(ones.data(), 1, 100));

    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->getSizePerIndex(), 4);
    EXPECT_TRUE(indices->updateIndices(ones.data(), 6, 0));
}

TEST_F(MeshRenderingTest, VertexStreamsReplaceBySemanticAndBindASharedBufferOnce) {
    VertexData* data = VertexData::create();
    // 28 bytes hold three position floats and four colour floats, the layout both streams below
    // read from.
    VertexBuffer* first = VertexBuffer::create(28, 4);
    VertexBuffer* second = VertexBuffer::create(28, 4);
    // Keeps the buffer alive once the stream lets go of it, so its count can still be read. Counts
    // are compared with this starting value, not with a fixed number.
    first->retain();
    const unsigned before = first->getReferenceCount();
    ASSERT_TRUE(data->setStream(first, {false, 0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3}));
    EXPECT_EQ(first->getReferenceCount(), before + 1);
    ASSERT_TRUE(data->setStream(second, {false, 0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3}));
    EXPECT_EQ(first->getReferenceCount(), before);  // released when replaced
    // Streams are keyed by attribute: the second position stream took the place of the first.
    EXPECT_EQ(data->getStreamCount(), 1);
    first->release();
    EXPECT_FALSE(data->setStream(nullptr, {}));

    ASSERT_TRUE(data->setStream(second, {false, 12, GLProgram::VERTEX_ATTRIB_COLOR, GL_FLOAT, 4}));
    gl::resetCallCounts();
    data->bindStreams();
    // Position and colour both come from the second buffer, so one bind serves two attribute
    // pointers.
    EXPECT_EQ(calls(gl::Function::bindBuffer), 1u);
    EXPECT_EQ(calls(gl::Function::vertexAttribPointer), 2u);
    // bindStreams leaves its buffer bound and its attributes enabled; both are undone here so that
    // they do not leak into later drawing.
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(0);
}

TEST_F(MeshRenderingTest, AttributeBindingsAreSharedAndSkipAttributesTheProgramLacks) {
    for (bool vao : {false, true}) {
        if (vao && !gl::hasFunction(gl::Function::bindVertexArrayOES))
            continue;
        SCOPED_TRACE(vao ? "with vertex array objects" : "without");
        // Set before the binding is created, since that is when a vertex array is or is not made.
        Configuration::getInstance()->setSupportsShareableVAO(vao);
        // The second round draws at the same place, so the first round's green must be gone for
        // the pixel check to mean anything.
        gl::clear(GL_COLOR_BUFFER_BIT);
        // A normal the colour program does not use lies between position and colour: skipped, but
        // its bytes still move the colour's offset.
        MeshVertexData* mesh = makeSquare(16, 16, 32, Vec4(0, 1, 0, 1), /*gap=*/true);
        ASSERT_NE(mesh, nullptr);
        MeshIndexData* part = mesh->getMeshIndexDataById("part");
        ASSERT_NE(part, nullptr);
        VertexAttribBinding* binding = VertexAttribBinding::create(part, colorState());
        ASSERT_NE(binding, nullptr);
        // The same sub-mesh with the same program state gives back the existing binding, not an
        // equal new one.
        EXPECT_EQ(VertexAttribBinding::create(part, colorState()), binding);
        EXPECT_EQ(binding->getVertexAttribsFlags(), 0x3u);  // position and colour
        EXPECT_EQ(binding->getVAO() != 0, vao);

        Material* material = Material::createWithGLProgramState(colorState());
        bindPasses(material, part);
        MeshCommand cmd;
        fill(cmd, material, part);
        renderer_->addCommand(&cmd);
        renderer_->render();
        // The square covers 16 to 48, so 30 is inside and 60 outside. Had the skipped normal not
        // moved the offset, colour would be read from byte 12 as 9, 9, 9, 0 and the pixel would
        // not be green.
        EXPECT_PIXEL_NEAR(pixel(30, 30), kGreen, 2);
        EXPECT_PIXEL_NEAR(pixel(60, 30), kClear, 2);
    }
}

TEST_F(MeshRenderingTest, MaterialPassesDrawOnceEachAndCount) {
    MeshVertexData* mesh = makeSquare(100, 100, 40, Vec4(1, 0, 0, 1));
    MeshIndexData* part = mesh->getIndexDatas()[0];
    Material* material = Material::createWithGLProgramState(colorState());
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->getTechniques().size(), 1u);
    EXPECT_EQ(material->getTechnique(), material->getTechniques()[0]);
    ASSERT_EQ(material->getTechnique()->getPassCount(), 1u);
    // A second pass drawing the same square in the uniform colour green, over the first.
    Technique* technique = material->getTechnique();
    technique->addPass(Pass::createWithGLProgramState(technique, uniformColorState(Vec4(0, 1, 0, 1))));
    // Runs after the second pass was added, since bindPasses reaches only the passes present at
    // the time.
    bindPasses(material, part);

    MeshCommand cmd;
    fill(cmd, material, part);
    renderer_->clearDrawStats();
    renderer_->addCommand(&cmd);
    renderer_->render();
    // One command draws once per pass: two passes of six indices make 2 draws and 12 vertices.
    // Green at the end shows that the added pass came after the red one.
    EXPECT_EQ(renderer_->getDrawnBatches(), 2);
    EXPECT_EQ(renderer_->getDrawnVertices(), 12);
    EXPECT_PIXEL_NEAR(pixel(120, 120), kGreen, 2);
}

TEST_F(MeshRenderingTest, ClonedMaterialsHaveTheirOwnUniformsAndTheFirstNamedTechnique) {
    MeshVertexData* mesh = makeSquare(10, 10, 30, Vec4(0, 0, 0, 1));
    MeshIndexData* part = mesh->getIndexDatas()[0];
    Material* source = Material::createWithGLProgramState(uniformColorState(Vec4(1, 0, 0, 1)));
    source->getTechnique()->setName("main");
    // Blue appears in neither expected pixel, so picking this technique by mistake would show.
    Technique* second = Technique::createWithGLProgramState(source, uniformColorState(Vec4(0, 0, 1, 1)));
    second->setName("main");
    source->addTechnique(second);
    // Both techniques are called main; the lookup takes the first, which is the red one.
    source->setTechnique("main");

    Material* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getTechniques().size(), 2u);
    // The copy's current technique must be its own first one, not a pointer back into the source.
    // The parent checks below hold the copied passes and techniques to the same rule.
    EXPECT_EQ(copy->getTechnique(), copy->getTechniques()[0]);
    Pass* copiedPass = copy->getTechnique()->getPassByIndex(0);
    EXPECT_NE(copiedPass->getGLProgramState(),
              source->getTechnique()->getPassByIndex(0)->getGLProgramState());
    EXPECT_EQ(copiedPass->getParent(), copy->getTechnique());
    EXPECT_EQ(copy->getTechnique()->getParent(), copy);
    // Changed after cloning: a program state still shared with the source would turn the source
    // green as well.
    copiedPass->getGLProgramState()->setUniformVec4("u_color", Vec4(0, 1, 0, 1));

    bindPasses(source, part);
    bindPasses(copy, part);
    MeshCommand a;
    MeshCommand b;
    fill(a, source, part);
    // Moved 50 to the right, the copy covers 60 to 90 while the source covers 10 to 40, so each
    // pixel below belongs to one of them.
    b.init(0, copy, part->getVertexBuffer()->getVBO(), part->getIndexBuffer()->getVBO(), GL_TRIANGLES,
           GL_UNSIGNED_SHORT, 6, translation(50, 0), 0);
    renderer_->addCommand(&a);
    renderer_->addCommand(&b);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(20, 20), kRed, 2);    // the source keeps its red
    EXPECT_PIXEL_NEAR(pixel(70, 20), kGreen, 2);  // the copy draws green
}

TEST_F(MeshRenderingTest, PassWithoutProgramStateDrawsWithItsTargetNodesState) {
    MeshVertexData* mesh = makeSquare(10, 10, 30, Vec4(0, 0, 0, 1));
    MeshIndexData* part = mesh->getIndexDatas()[0];
    Node* node = Node::create();
    useFixtureHost();  // making a node made the director, which installed its own render host
    node->setGLProgramState(uniformColorState(Vec4(0, 1, 0, 1)));
    // A null program state is accepted here and leaves the pass without one, to be supplied by the
    // target node at draw time.
    Material* material = Material::createWithGLProgramState(nullptr);
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    EXPECT_EQ(pass->getGLProgramState(), nullptr);
    // The pass has no state to build a binding from, so the node's is used, the one it will draw
    // with later.
    pass->setVertexAttribBinding(VertexAttribBinding::create(part, node->getGLProgramState()));

    MeshCommand cmd;
    fill(cmd, material, part);
    renderer_->addCommand(&cmd);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(20, 20), kClear, 2);  // no target: nothing to draw with

    // The same command is queued again without a new init, so the node's state has to be looked up
    // when drawing, not when the command was filled.
    material->setTarget(node);
    renderer_->clearDrawStats();
    renderer_->addCommand(&cmd);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(20, 20), kGreen, 2);
}

TEST_F(MeshRenderingTest, CommandsOfOneMaterialIdShareOneBatch) {
    for (bool vao : {false, true}) {
        if (vao && !gl::hasFunction(gl::Function::bindVertexArrayOES))
            continue;
        SCOPED_TRACE(vao ? "with vertex array objects" : "without");
        Configuration::getInstance()->setSupportsShareableVAO(vao);
        gl::clear(GL_COLOR_BUFFER_BIT);
        MeshVertexData* mesh = makeSquare(10, 10, 20, Vec4(1, 0, 0, 1));
        MeshIndexData* part = mesh->getIndexDatas()[0];
        // Without a material the program state carries the attribute pointers, as its mesh sets them.
        GLProgramState* state = GLProgramState::create(
            GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_COLOR));
        // The stride of 28 and the colour offset of 12 repeat the layout makeSquare writes without
        // a gap.
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 28, nullptr);
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_FLOAT, GL_FALSE, 28,
                                      reinterpret_cast<GLvoid*>(12));
        // The block carries a front face other than GL's default, so the checks after the run can
        // tell whether that state was put back.
        RenderState::StateBlock* block = RenderState::StateBlock::create();
        block->setCullFace(true);
        block->setFrontFace(GL_CW);  // culls the squares' front faces if it stayed on
        block->setCullFace(false);
        MeshCommand first;
        MeshCommand second;
        const GLuint vbo = part->getVertexBuffer()->getVBO();
        const GLuint ibo = part->getIndexBuffer()->getVBO();
        for (auto [cmd, dx] : {std::pair{&first, 0.0f}, {&second, 40.0f}}) {
            cmd->init(0, 0, state, block, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, translation(dx, 0),
                      0);
            // The id is made from the program state, buffers and blending, all equal for the two
            // commands. The transform is not part of it, which lets squares at different places
            // share a batch.
            cmd->generateMaterialId(0, state, vbo, ibo, BlendFunc::DISABLE);
        }
        ASSERT_EQ(first.getMaterialId(), second.getMaterialId());

        gl::resetCallCounts();
        renderer_->clearDrawStats();
        renderer_->addCommand(&first);
        renderer_->addCommand(&second);
        renderer_->render();
        // Each command still counts as a draw of its own; sharing saves the set-up, not the draw
        // call.
        EXPECT_EQ(renderer_->getDrawnBatches(), 2);
        // One set-up for the run: one vertex array built, or one set of attribute pointers.
        if (vao) {
            // The vertex array belongs to the command that opens the run, so the second command
            // has none to free.
            EXPECT_EQ(calls(gl::Function::genVertexArraysOES), 1u);
            EXPECT_NE(first.getVertexArray(), 0u);
            EXPECT_EQ(second.getVertexArray(), 0u);
        } else {
            // Two pointers are one for position and one for colour, set once for both commands.
            EXPECT_EQ(calls(gl::Function::vertexAttribPointer), 2u);
        }
        // The squares cover 10 to 30 and 50 to 70, so the second pixel is red only if the second
        // command's own transform was used.
        EXPECT_PIXEL_NEAR(pixel(15, 15), kRed, 2);
        EXPECT_PIXEL_NEAR(pixel(55, 15), kRed, 2);
        // The run's end put back what the state block and the 3D queue changed.
        EXPECT_FALSE(gl::isEnabled(GL_CULL_FACE));
        EXPECT_FALSE(gl::isEnabled(GL_DEPTH_TEST));
        GLint frontFace = 0;
        gl::getIntegerv(GL_FRONT_FACE, &frontFace);
        EXPECT_EQ(frontFace, GL_CCW);

        // A command that skips batching draws on its own after the open run ends: it sets its
        // attributes up again itself, where a batched one would use the run's.
        second.setSkipBatching(true);
        gl::resetCallCounts();
        renderer_->clearDrawStats();
        renderer_->addCommand(&first);
        renderer_->addCommand(&second);
        renderer_->render();
        EXPECT_EQ(renderer_->getDrawnBatches(), 2);
        // The first command reuses the vertex array built in the earlier render, so only the
        // second sets its two pointers. Without vertex arrays both set theirs, 2 + 2 = 4.
        EXPECT_EQ(calls(gl::Function::vertexAttribPointer), vao ? 2u : 4u);
        EXPECT_PIXEL_NEAR(pixel(55, 15), kRed, 2);
        // The command does not outlive this round, so the array built for it is deleted by hand.
        first.deleteVertexArray();
    }
}

TEST_F(MeshRenderingTest, EmptyIndexListsMakeNoBufferAndDrawNothing) {
    // The vertex data is still created; only the sub-mesh without indices is left out, so neither
    // the list nor the lookup by id finds it.
    MeshVertexData* mesh = makeSquare(10, 10, 20, Vec4(1, 0, 0, 1), false, {});
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->getIndexDatas().empty());
    EXPECT_EQ(mesh->getMeshIndexDataById("part"), nullptr);
    EXPECT_EQ(MeshIndexData::create("x", mesh, nullptr, AABB()), nullptr);
    EXPECT_EQ(VertexAttribBinding::create(nullptr, colorState()), nullptr);

    // A command filled without an index buffer is drawn as nothing.
    MeshCommand cmd;
    // Index buffer 0 and count 0 stand for no indices, and the state block may be null as well.
    // The command can be queued like any other, but adds no draw.
    cmd.init(0, 0, colorState(), nullptr, mesh->getVertexBuffer()->getVBO(), 0, GL_TRIANGLES,
             GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY, 0);
    renderer_->clearDrawStats();
    renderer_->addCommand(&cmd);
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 0);
    EXPECT_PIXEL_NEAR(pixel(15, 15), kClear, 2);
}

TEST_F(MeshRenderingTest, PrimitiveCommandsDrawTheirVertexData) {
    // Three vertices of seven floats, position and then red, which gives the 28 byte stride and
    // the colour offset of 12 used below.
    const float vertices[] = {10, 10, 0, 1, 0, 0, 1, 40, 10, 0, 1, 0, 0, 1, 10, 40, 0, 1, 0, 0, 1};
    VertexBuffer* buffer = VertexBuffer::create(28, 3);
    buffer->updateVertices(vertices, 3, 0);
    VertexData* data = VertexData::create();
    data->setStream(buffer, {false, 0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3});
    data->setStream(buffer, {false, 12, GLProgram::VERTEX_ATTRIB_COLOR, GL_FLOAT, 4});
    // A null index buffer is allowed, and the vertices are then drawn in the order stored. The
    // vertex data itself is required, as the last check shows.
    Primitive* primitive = Primitive::create(data, nullptr, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    // Tells the primitive to draw all three vertices of the one triangle.
    primitive->setCount(3);
    PrimitiveCommand cmd;
    cmd.init(0, 0, colorState(), BlendFunc::DISABLE, primitive, Mat4::IDENTITY, 0);
    renderer_->clearDrawStats();
    renderer_->addCommand(&cmd);
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 1);
    // The long edge runs along x + y = 50, and 15 + 15 = 30 lies inside it.
    EXPECT_PIXEL_NEAR(pixel(15, 15), kRed, 2);
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr);
}

TEST(CameraFrustumTest, BoxesOutsideTheViewVolumeAreNotVisible) {
    // A 60 degree view with aspect 1, seeing from 1 to 100 units ahead along -z.
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // The test holds its own reference for as long as it uses the camera, given back at the end.
    camera->retain();
    camera->setPosition3D(Vec3(0, 0, 0));
    const AABB ahead(Vec3(-1, -1, -11), Vec3(1, 1, -9));
    const AABB behind(Vec3(-1, -1, 9), Vec3(1, 1, 11));
    // Straight ahead but 200 to 300 units away, so only the far plane at 100 can reject it.
    const AABB beyondFar(Vec3(-1, -1, -300), Vec3(1, 1, -200));
    EXPECT_TRUE(camera->isVisibleInFrustum(&ahead));
    EXPECT_FALSE(camera->isVisibleInFrustum(&behind));
    EXPECT_FALSE(camera->isVisibleInFrustum(&beyondFar));
    // Turned around, the camera sees the other box: the volume follows the camera.
    camera->setRotation3D(Vec3(0, 180, 0));
    EXPECT_FALSE(camera->isVisibleInFrustum(&ahead));
    EXPECT_TRUE(camera->isVisibleInFrustum(&behind));
    EXPECT_FALSE(camera->isVisibleInFrustum(nullptr));
    // An added projection moves the volume too: shifted far sideways in clip space, it misses the box.
    camera->setAdditionalProjection(translation(10, 0));
    // Seen from here the box reaches about 0.2 either side of the centre, where the view ends at
    // 1; a shift of 10 puts it well outside.
    EXPECT_FALSE(camera->isVisibleInFrustum(&behind));
    camera->release();
}

}  // namespace
}  // namespace engine::test
