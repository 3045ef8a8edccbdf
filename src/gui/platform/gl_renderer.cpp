/*
 * Turns ImGui draw data into OpenGL draws through two programs built from one shader source text:
 * a textured one and one that only passes vertex colour. init must run first: it reads the
 * context's GL version and compiles both programs. upload_fonts then puts the atlas into a
 * one-channel font texture and records the atlas's white texel. For each window, render binds that
 * window's GlTarget, copies the frame's vertices and indices into it, sets the pipeline state and
 * walks every command. Within the font texture it switches to the colour-only program for runs of
 * triangles that sit on the white texel. current_program_ and coverage_only_ cache GL state
 * between draws, and set_up_state resets them at the start of each frame.
 */
#include "gui/platform/gl_renderer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace talvane::gui {

namespace {

// Index buffers are drawn with the GL type that matches ImGui's index width, so the element buffer
// can take IdxBuffer bytes unchanged.
static_assert(sizeof(ImDrawIdx) == 2 || sizeof(ImDrawIdx) == 4);
constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

// ImGui's own shaders, written once for GLSL 1.30 and later and for GLSL 1.20 by the words
// that differ. The font texture's one channel is its coverage (alpha).
const char* const kVertexShader = R"(
uniform mat4 ProjMtx;
VERTEX_IN vec2 Position;
VERTEX_IN vec2 UV;
VERTEX_IN vec4 Color;
VERTEX_OUT vec2 Frag_UV;
VERTEX_OUT vec4 Frag_Color;
void main()
{
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

// With CoverageOnly set, the single font channel becomes the alpha of a white texel, so text is
// tinted only by the vertex colour; with it clear, an RGBA image's texel is used as it is.
const char* const kFragmentShader = R"(
uniform sampler2D Texture;
uniform bool CoverageOnly;
FRAGMENT_IN vec2 Frag_UV;
FRAGMENT_IN vec4 Frag_Color;
void main()
{
    vec4 texel = SAMPLE(Texture, Frag_UV.st);
    if (CoverageOnly)
        texel = vec4(1.0, 1.0, 1.0, texel.COVERAGE);
    FRAGMENT_COLOR = Frag_Color * texel;
}
)";

// Shapes that ImGui draws at the atlas's white texel: the same colour, without the texture
// fetch that is half of a software rasteriser's time per pixel.
const char* const kSolidFragmentShader = R"(
FRAGMENT_IN vec4 Frag_Color;
void main()
{
    FRAGMENT_COLOR = Frag_Color;
}
)";

// Both programs read the vertices through one vertex array.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kUvAttribute = 1;
constexpr GLuint kColourAttribute = 2;

// GLSL 1.30 and later use in/out and texture(), and write a declared output; init adds that
// declaration (Out_Color) only to fragment shaders for 1.30 and later.
const char* const kWords130 = "#define VERTEX_IN in\n"
                              "#define VERTEX_OUT out\n"
                              "#define FRAGMENT_IN in\n"
                              "#define SAMPLE texture\n"
                              "#define FRAGMENT_COLOR Out_Color\n";
// GLSL 1.20 uses attribute/varying, texture2D() and the built-in gl_FragColor.
const char* const kWords120 = "#define VERTEX_IN attribute\n"
                              "#define VERTEX_OUT varying\n"
                              "#define FRAGMENT_IN varying\n"
                              "#define SAMPLE texture2D\n"
                              "#define FRAGMENT_COLOR gl_FragColor\n";

// "4.5 (Compatibility Profile) Mesa …" -> 450.
int parse_gl_version(const char* text) {
    // A null or unparseable version string gives 0, which selects the oldest paths: alpha font
    // channel, no vertex array, no base-vertex drawing.
    if (text == nullptr) {
        return 0;
    }
    int major = 0, minor = 0;
    if (std::sscanf(text, "%d.%d", &major, &minor) != 2) {
        return 0;
    }
    // Major and minor are combined so they can be compared as one number: "3.2" gives 320 and
    // "2.1" gives 210.
    return major * 100 + minor * 10;
}

// A shader's or program's status; on failure the driver's log goes to standard error.
template <typename GetStatus, typename GetLog>
bool succeeded(GLuint object, GLenum status, GetStatus get_status, GetLog get_log,
               const char* what) {
    GLint ok = GL_FALSE;
    get_status(object, status, &ok);
    if (ok == GL_TRUE) {
        return true;
    }
    // A log longer than the buffer is cut to fit it.
    char log[1024] = {};
    get_log(object, sizeof log, nullptr, log);
    std::fprintf(stderr, "%s : %s\n", what, log);
    return false;
}

GLuint compile(GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    if (!succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "Shader refusé")) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links the two shaders into a program with the shared attribute locations; 0 on failure.
GLuint link(GLuint vertex, GLuint fragment) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, kPositionAttribute, "Position");
    glBindAttribLocation(program, kUvAttribute, "UV");
    glBindAttribLocation(program, kColourAttribute, "Color");
    glLinkProgram(program);
    // Detaching after the link lets the later glDeleteShader calls free the shaders while the
    // program keeps its linked code.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    if (!succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                   "Programme GL refusé")) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Whether a triangle's three corners sit on the atlas's white texel.
bool solid_triangle(const ImDrawVert* vertices, const ImDrawIdx* corner, ImVec2 white) {
    // The comparison is exact, because ImGui writes the white texel's own UV into plain shapes; a
    // triangle with even one corner elsewhere samples the texture.
    for (int k = 0; k < 3; ++k) {
        const ImVec2 uv = vertices[corner[k]].uv;
        if (uv.x != white.x || uv.y != white.y) {
            return false;
        }
    }
    return true;
}

// Storage for at least `needed` bytes; a larger frame grows it by half again.
void reserve(GLenum target, std::size_t& capacity, std::size_t needed) {
    if (needed <= capacity) {
        return;
    }
    // glBufferData throws away the old contents, so callers reserve before copying a frame's data.
    // Growth example: capacity 1000 and needed 1200 give max(1200, 1500) = 1500; capacity 0 and
    // needed 800 give 800.
    capacity = std::max(needed, capacity + capacity / 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
}

} // namespace

bool GlRenderer::init(const char* glsl_version) {
    gl_version_ = parse_gl_version(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    // When the line does not parse, glsl keeps 130 and the 1.30 words are used.
    int glsl = 130;
    std::sscanf(glsl_version, "#version %d", &glsl);
    // The #version line has to come first in each shader, so the version words and the COVERAGE
    // channel letter follow it. The letter matches the channel upload_fonts uses: r from GL 3.0
    // on, a before.
    const std::string header = std::string(glsl_version) + "\n" +
                               (glsl < 130 ? kWords120 : kWords130) + "#define COVERAGE " +
                               (single_channel_red() ? "r" : "a") + "\n";
    const std::string fragment_header = header + (glsl < 130 ? "" : "out vec4 Out_Color;\n");
    const GLuint vertex = compile(GL_VERTEX_SHADER, header + kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_header + kFragmentShader);
    const GLuint solid = compile(GL_FRAGMENT_SHADER, fragment_header + kSolidFragmentShader);
    // Both programs share the one vertex shader. If any compile fails, neither is linked, both
    // stay 0, and shutdown clears whatever is left.
    if (vertex != 0 && fragment != 0 && solid != 0) {
        textured_.program = link(vertex, fragment);
        solid_.program = link(vertex, solid);
    }
    // Deleting shader name 0 is ignored by GL, so this also runs after a failed compile.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glDeleteShader(solid);
    if (textured_.program == 0 || solid_.program == 0) {
        shutdown();
        return false;
    }
    textured_.projection = glGetUniformLocation(textured_.program, "ProjMtx");
    solid_.projection = glGetUniformLocation(solid_.program, "ProjMtx");
    // Only the textured program has the sampler and the coverage switch; the solid program has
    // just the projection.
    texture_location_ = glGetUniformLocation(textured_.program, "Texture");
    alpha_location_ = glGetUniformLocation(textured_.program, "CoverageOnly");
    return true;
}

void GlRenderer::shutdown() {
    if (font_texture_ != 0) {
        glDeleteTextures(1, &font_texture_);
        font_texture_ = 0;
    }
    // Resetting each Program to its defaults leaves the projection locations at -1, so a later
    // init starts from the same state.
    for (Program* program : {&textured_, &solid_}) {
        if (program->program != 0) {
            glDeleteProgram(program->program);
        }
        *program = Program{};
    }
}

void GlRenderer::upload_fonts(ImFontAtlas& atlas) {
    // Returning without uploading leaves the existing font texture and white_uv_ as they were.
    if (atlas.TexPixelsAlpha8 == nullptr && atlas.TexPixelsRGBA32 == nullptr &&
        atlas.ConfigData.empty()) {
        // The pixels were dropped after an earlier upload and the sources with them: asking
        // for them would build an empty atlas.
        std::fprintf(stderr, "Atlas des polices déjà libéré : rien à charger\n");
        return;
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // This call also builds the atlas if it has not been built yet.
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    // The caller's texture binding and unpack alignment are saved here and restored after the
    // upload, so other code's state is left as it was.
    GLint previous_texture = 0, previous_alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_alignment);
    // On a later call the same texture name is reused, so ImTextureIDs already handed out stay
    // valid.
    if (font_texture_ == 0) {
        glGenTextures(1, &font_texture_);
    }
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Alpha8 rows are width bytes long and need not be a multiple of 4, so alignment 1 stops GL
    // from reading padding at the end of each row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL 3 keeps a red channel, GL 2 an alpha channel; the shader reads the one it gets.
    const GLenum format = single_channel_red() ? GL_RED : GL_ALPHA;
    const GLint internal = single_channel_red() ? GL_R8 : GL_ALPHA;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, previous_alignment);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_texture_)));
    white_uv_ = atlas.TexUvWhitePixel;
    // The flush lets the other contexts that share this texture see the upload.
    glFlush(); // for the other contexts
}

void GlRenderer::configure(ImGuiIO& io) const {
    io.BackendRendererName = "talvane_gl";
    // Base-vertex drawing exists from GL 3.2 on. Only with it can ImGui use vertex offsets, so
    // that one list can hold more vertices than 16-bit indices reach.
    if (gl_version_ >= 320) {
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    }
}

void GlRenderer::set_up_target(GlTarget& target) {
    glGenBuffers(1, &target.vertex_buffer);
    glGenBuffers(1, &target.index_buffer);
    // Vertex arrays exist from GL 3.0 on. Without one, the attribute pointers set in set_up_state
    // are global state and are set again every frame.
    if (gl_version_ >= 300) {
        glGenVertexArrays(1, &target.vertex_array);
    }
}

void GlRenderer::set_up_state(const ImDrawData* data, int fb_width, int fb_height) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour is blended by source alpha, while the target's alpha adds the source alpha and keeps
    // the remainder, like ImGui's GL 3 backend.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    if (gl_version_ >= 310) {
        glDisable(GL_PRIMITIVE_RESTART);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, fb_width, fb_height);

    // The projection is orthographic and maps the display rectangle to clip space with y turned
    // upward. For example, DisplayPos (0,0) and size (800,600) give a scale of 0.0025 and -0.00333
    // and an offset of -1 and 1, so the pixel (0,0) lands on (-1,1), the top-left corner.
    const float left = data->DisplayPos.x;
    const float right = data->DisplayPos.x + data->DisplaySize.x;
    const float top = data->DisplayPos.y;
    const float bottom = data->DisplayPos.y + data->DisplaySize.y;
    const float projection[4][4] = {
        {2.0f / (right - left), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (top - bottom), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(right + left) / (left - right), (top + bottom) / (bottom - top), 0.0f, 1.0f},
    };
    // Both programs get the matrix, and the textured program is left in use, so current_program_
    // matches GL and the use() cache stays correct.
    glUseProgram(solid_.program);
    glUniformMatrix4fv(solid_.projection, 1, GL_FALSE, &projection[0][0]);
    glUseProgram(textured_.program);
    glUniformMatrix4fv(textured_.projection, 1, GL_FALSE, &projection[0][0]);
    glUniform1i(texture_location_, 0);
    current_program_ = textured_.program;
    // -1 is never a valid switch value, so the first textured draw of the frame always sets the
    // uniform.
    coverage_only_ = -1;
    if (gl_version_ >= 330) {
        // Unbinding any sampler object from unit 0 makes the bound texture's own filtering apply.
        glBindSampler(0, 0);
    }
    glActiveTexture(GL_TEXTURE0);

    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(kUvAttribute);
    glEnableVertexAttribArray(kColourAttribute);
    // The pointers refer to the GL_ARRAY_BUFFER bound at this moment, so render binds the window's
    // buffers before calling this.
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glVertexAttribPointer(kColourAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
}

void GlRenderer::use(unsigned program) {
    if (program != current_program_) {
        glUseProgram(program);
        current_program_ = program;
    }
}

void GlRenderer::draw_indices(unsigned first_index, unsigned count, int base_vertex) {
    // The offset is counted in bytes into the bound element buffer. For example, first_index 10
    // with 2-byte indices starts at byte 20.
    const auto offset =
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(first_index * sizeof(ImDrawIdx)));
    if (base_vertex >= 0) {
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count), kIndexType, offset,
                                 base_vertex);
    } else {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), kIndexType, offset);
    }
}

void GlRenderer::render(GlTarget& target, const ImDrawData* data, int fb_width, int fb_height) {
    // Nothing is drawn before init succeeds, without draw data, or into a zero-sized (for example
    // minimised) framebuffer.
    if (textured_.program == 0 || data == nullptr || fb_width <= 0 || fb_height <= 0) {
        return;
    }
    // The target's GL objects are created on its first frame, inside the window's own context.
    if (target.vertex_buffer == 0) {
        set_up_target(target);
    }
    // The vertex array is bound before the element buffer, because the element buffer binding is
    // stored in the vertex array.
    if (target.vertex_array != 0) {
        glBindVertexArray(target.vertex_array);
    }
    glBindBuffer(GL_ARRAY_BUFFER, target.vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, target.index_buffer);

    // With base-vertex drawing every list goes into the buffers at once, one after the other;
    // without it each list in turn goes to their start.
    const bool all_at_once = gl_version_ >= 320;
    if (all_at_once) {
        // Space for the whole frame is reserved once before any copy, so the discarding
        // glBufferData in reserve cannot erase lists already copied this frame.
        reserve(GL_ARRAY_BUFFER, target.vertex_capacity,
                static_cast<std::size_t>(data->TotalVtxCount) * sizeof(ImDrawVert));
        reserve(GL_ELEMENT_ARRAY_BUFFER, target.index_capacity,
                static_cast<std::size_t>(data->TotalIdxCount) * sizeof(ImDrawIdx));
        std::size_t vertex_bytes = 0, index_bytes = 0;
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            const auto v = static_cast<std::size_t>(list->VtxBuffer.size_in_bytes());
            const auto i = static_cast<std::size_t>(list->IdxBuffer.size_in_bytes());
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vertex_bytes),
                            static_cast<GLsizeiptr>(v), list->VtxBuffer.Data);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(index_bytes),
                            static_cast<GLsizeiptr>(i), list->IdxBuffer.Data);
            vertex_bytes += v;
            index_bytes += i;
        }
    }
    set_up_state(data, fb_width, fb_height);

    const ImVec2 clip_offset = data->DisplayPos;
    const ImVec2 clip_scale = data->FramebufferScale;
    GLuint bound_texture = 0;
    unsigned first_vertex = 0, first_index = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // Each list overwrites the start of the buffers. Its draws follow before the next list's
        // copy, and GL runs the commands in order.
        if (!all_at_once) {
            reserve(GL_ARRAY_BUFFER, target.vertex_capacity,
                    static_cast<std::size_t>(list->VtxBuffer.size_in_bytes()));
            reserve(GL_ELEMENT_ARRAY_BUFFER, target.index_capacity,
                    static_cast<std::size_t>(list->IdxBuffer.size_in_bytes()));
            glBufferSubData(GL_ARRAY_BUFFER, 0, list->VtxBuffer.size_in_bytes(),
                            list->VtxBuffer.Data);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, list->IdxBuffer.size_in_bytes(),
                            list->IdxBuffer.Data);
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                // The reset callback rebuilds the pipeline state, and clearing bound_texture
                // forces the next command to bind its texture again.
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    set_up_state(data, fb_width, fb_height);
                    bound_texture = 0;
                } else {
                    cmd.UserCallback(list, &cmd);
                }
                continue;
            }
            const ImVec2 clip_min((cmd.ClipRect.x - clip_offset.x) * clip_scale.x,
                                  (cmd.ClipRect.y - clip_offset.y) * clip_scale.y);
            const ImVec2 clip_max((cmd.ClipRect.z - clip_offset.x) * clip_scale.x,
                                  (cmd.ClipRect.w - clip_offset.y) * clip_scale.y);
            // Commands whose clip rectangle is empty after scaling draw nothing and are skipped.
            if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) {
                continue;
            }
            // GL counts rows from the bottom.
            glScissor(static_cast<int>(clip_min.x),
                      static_cast<int>(static_cast<float>(fb_height) - clip_max.y),
                      static_cast<int>(clip_max.x - clip_min.x),
                      static_cast<int>(clip_max.y - clip_min.y));
            const GLuint texture = gl_texture_name(cmd.GetTexID());
            if (texture != bound_texture) {
                glBindTexture(GL_TEXTURE_2D, texture);
                bound_texture = texture;
            }
            // In one-copy mode a list's indices and vertices begin where the earlier lists end.
            // For example, after a list with 100 vertices and 300 indices, a command with
            // VtxOffset 0 and IdxOffset 6 draws from index 306 with base vertex 100.
            const unsigned first = all_at_once ? first_index + cmd.IdxOffset : cmd.IdxOffset;
            const int base_vertex =
                all_at_once ? static_cast<int>(first_vertex + cmd.VtxOffset) : -1;
            // Textures other than the font are full RGBA images, so they are drawn with
            // CoverageOnly off.
            if (texture != font_texture_) {
                draw_textured(0, first, cmd.ElemCount, base_vertex);
                continue;
            }
            // The atlas serves both text and plain shapes: each run of plain triangles goes to
            // the program without a texture, in the order ImGui gave.
            const ImDrawVert* vertices = list->VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
            unsigned run = 0;
            bool run_solid = false;
            // Runs are split at each change between plain and textured triangles. For example, for
            // T T S S T (15 indices), the loop draws the textured run 0–5 and the solid run 6–11,
            // and the final draw after the loop covers 12–14.
            for (unsigned i = 0; i + 3 <= cmd.ElemCount; i += 3) {
                const bool solid = solid_triangle(vertices, indices + i, white_uv_);
                if (i > run && solid != run_solid) {
                    draw_run(run_solid, first + run, i - run, base_vertex);
                    run = i;
                }
                run_solid = solid;
            }
            if (cmd.ElemCount > run) {
                draw_run(run_solid, first + run, cmd.ElemCount - run, base_vertex);
            }
        }
        // These totals are advanced in both modes but are read only by the one-copy path.
        first_vertex += static_cast<unsigned>(list->VtxBuffer.Size);
        first_index += static_cast<unsigned>(list->IdxBuffer.Size);
    }
    // The host clears whole windows: no clipping may stay behind.
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::draw_textured(int coverage, unsigned first_index, unsigned count,
                               int base_vertex) {
    use(textured_.program);
    // The uniform is written only when the value changes, which saves a call on each run of the
    // same kind.
    if (coverage != coverage_only_) {
        glUniform1i(alpha_location_, coverage);
        coverage_only_ = coverage;
    }
    draw_indices(first_index, count, base_vertex);
}

void GlRenderer::draw_run(bool solid, unsigned first_index, unsigned count, int base_vertex) {
    if (solid) {
        use(solid_.program);
        draw_indices(first_index, count, base_vertex);
    } else {
        // Textured runs here are always from the one-channel font texture, so CoverageOnly is set.
        draw_textured(1, first_index, count, base_vertex);
    }
}

void GlRenderer::release(GlTarget& target) {
    if (target.vertex_array != 0) {
        glDeleteVertexArrays(1, &target.vertex_array);
    }
    if (target.vertex_buffer != 0) {
        glDeleteBuffers(1, &target.vertex_buffer);
    }
    if (target.index_buffer != 0) {
        glDeleteBuffers(1, &target.index_buffer);
    }
    // The reset target has vertex_buffer 0, so a later render on it creates fresh objects.
    target = GlTarget{};
}

} // namespace talvane::gui
