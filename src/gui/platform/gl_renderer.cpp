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

const char* const kWords130 = "#define VERTEX_IN in\n"
                              "#define VERTEX_OUT out\n"
                              "#define FRAGMENT_IN in\n"
                              "#define SAMPLE texture\n"
                              "#define FRAGMENT_COLOR Out_Color\n";
const char* const kWords120 = "#define VERTEX_IN attribute\n"
                              "#define VERTEX_OUT varying\n"
                              "#define FRAGMENT_IN varying\n"
                              "#define SAMPLE texture2D\n"
                              "#define FRAGMENT_COLOR gl_FragColor\n";

// "4.5 (Compatibility Profile) Mesa …" -> 450.
int parse_gl_version(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int major = 0, minor = 0;
    if (std::sscanf(text, "%d.%d", &major, &minor) != 2) {
        return 0;
    }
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

// Storage for at least `needed` bytes; a larger frame grows it by half again.
void reserve(GLenum target, std::size_t& capacity, std::size_t needed) {
    if (needed <= capacity) {
        return;
    }
    capacity = std::max(needed, capacity + capacity / 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
}

} // namespace

bool GlRenderer::init(const char* glsl_version) {
    gl_version_ = parse_gl_version(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    int glsl = 130;
    std::sscanf(glsl_version, "#version %d", &glsl);
    const std::string header = std::string(glsl_version) + "\n" +
                               (glsl < 130 ? kWords120 : kWords130) + "#define COVERAGE " +
                               (single_channel_red() ? "r" : "a") + "\n";
    const GLuint vertex = compile(GL_VERTEX_SHADER, header + kVertexShader);
    const GLuint fragment = compile(
        GL_FRAGMENT_SHADER, header + (glsl < 130 ? "" : "out vec4 Out_Color;\n") + kFragmentShader);
    if (vertex == 0 || fragment == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    glDetachShader(program_, vertex);
    glDetachShader(program_, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!succeeded(program_, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                   "Programme GL refusé")) {
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    projection_location_ = glGetUniformLocation(program_, "ProjMtx");
    texture_location_ = glGetUniformLocation(program_, "Texture");
    alpha_location_ = glGetUniformLocation(program_, "CoverageOnly");
    position_attribute_ = static_cast<GLuint>(glGetAttribLocation(program_, "Position"));
    uv_attribute_ = static_cast<GLuint>(glGetAttribLocation(program_, "UV"));
    colour_attribute_ = static_cast<GLuint>(glGetAttribLocation(program_, "Color"));
    return true;
}

void GlRenderer::shutdown() {
    if (font_texture_ != 0) {
        glDeleteTextures(1, &font_texture_);
        font_texture_ = 0;
    }
    if (program_ != 0) {
        glDeleteProgram(program_);
        program_ = 0;
    }
}

void GlRenderer::upload_fonts(ImFontAtlas& atlas) {
    if (atlas.TexPixelsAlpha8 == nullptr && atlas.TexPixelsRGBA32 == nullptr &&
        atlas.ConfigData.empty()) {
        // The pixels were dropped after an earlier upload and the sources with them: asking
        // for them would build an empty atlas.
        std::fprintf(stderr, "Atlas des polices déjà libéré : rien à charger\n");
        return;
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    GLint previous_texture = 0, previous_alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_alignment);
    if (font_texture_ == 0) {
        glGenTextures(1, &font_texture_);
    }
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL 3 keeps a red channel, GL 2 an alpha channel; the shader reads the one it gets.
    const GLenum format = single_channel_red() ? GL_RED : GL_ALPHA;
    const GLint internal = single_channel_red() ? GL_R8 : GL_ALPHA;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, previous_alignment);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_texture_)));
    glFlush(); // for the other contexts
}

void GlRenderer::configure(ImGuiIO& io) const {
    io.BackendRendererName = "talvane_gl";
    if (gl_version_ >= 320) {
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    }
}

void GlRenderer::set_up_target(GlTarget& target) {
    glGenBuffers(1, &target.vertex_buffer);
    glGenBuffers(1, &target.index_buffer);
    if (gl_version_ >= 300) {
        glGenVertexArrays(1, &target.vertex_array);
    }
}

void GlRenderer::set_up_state(const ImDrawData* data, int fb_width, int fb_height) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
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
    glUseProgram(program_);
    glUniform1i(texture_location_, 0);
    glUniformMatrix4fv(projection_location_, 1, GL_FALSE, &projection[0][0]);
    if (gl_version_ >= 330) {
        glBindSampler(0, 0);
    }
    glActiveTexture(GL_TEXTURE0);

    glEnableVertexAttribArray(position_attribute_);
    glEnableVertexAttribArray(uv_attribute_);
    glEnableVertexAttribArray(colour_attribute_);
    glVertexAttribPointer(position_attribute_, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(uv_attribute_, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glVertexAttribPointer(colour_attribute_, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
}

void GlRenderer::render(GlTarget& target, const ImDrawData* data, int fb_width, int fb_height) {
    if (program_ == 0 || data == nullptr || fb_width <= 0 || fb_height <= 0) {
        return;
    }
    if (target.vertex_buffer == 0) {
        set_up_target(target);
    }
    if (target.vertex_array != 0) {
        glBindVertexArray(target.vertex_array);
    }
    glBindBuffer(GL_ARRAY_BUFFER, target.vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, target.index_buffer);

    // With base-vertex drawing every list goes into the buffers at once, one after the other;
    // without it each list in turn goes to their start.
    const bool all_at_once = gl_version_ >= 320;
    if (all_at_once) {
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
    int coverage_only = -1;
    unsigned first_vertex = 0, first_index = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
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
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    set_up_state(data, fb_width, fb_height);
                    bound_texture = 0;
                    coverage_only = -1;
                } else {
                    cmd.UserCallback(list, &cmd);
                }
                continue;
            }
            const ImVec2 clip_min((cmd.ClipRect.x - clip_offset.x) * clip_scale.x,
                                  (cmd.ClipRect.y - clip_offset.y) * clip_scale.y);
            const ImVec2 clip_max((cmd.ClipRect.z - clip_offset.x) * clip_scale.x,
                                  (cmd.ClipRect.w - clip_offset.y) * clip_scale.y);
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
            const int coverage = texture == font_texture_ ? 1 : 0;
            if (coverage != coverage_only) {
                glUniform1i(alpha_location_, coverage);
                coverage_only = coverage;
            }
            const auto index_offset = reinterpret_cast<void*>(static_cast<std::uintptr_t>(
                (all_at_once ? first_index + cmd.IdxOffset : cmd.IdxOffset) * sizeof(ImDrawIdx)));
            if (all_at_once) {
                glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                                         kIndexType, index_offset,
                                         static_cast<GLint>(first_vertex + cmd.VtxOffset));
            } else {
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), kIndexType,
                               index_offset);
            }
        }
        first_vertex += static_cast<unsigned>(list->VtxBuffer.Size);
        first_index += static_cast<unsigned>(list->IdxBuffer.Size);
    }
    // The host clears whole windows: no clipping may stay behind.
    glDisable(GL_SCISSOR_TEST);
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
    target = GlTarget{};
}

} // namespace talvane::gui
