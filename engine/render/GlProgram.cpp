/*
 * Compiles both stages, links them and hands the program to the caller, who then owns it. Each
 * failure path deletes the GL objects made so far, so a refusal leaves nothing behind.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

namespace engine::render {

namespace {
Result<unsigned> CompileStage(GLenum kind, const std::string& source, std::string_view what) {
    const GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        // The log has to be read before the shader is deleted; one longer than the buffer is cut
        // to 2047 characters.
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        return Fail(std::string(what) + " does not compile: " + log);
    }
    return static_cast<unsigned>(s);
}
}  // namespace

Result<unsigned> BuildGlProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                std::string_view what) {
    auto vs = CompileStage(GL_VERTEX_SHADER, vertexSource, what);
    if (!vs) return vs.failure();
    auto fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, what);
    if (!fs) {
        // The vertex stage did compile, so it must be released here.
        glDeleteShader(*vs);
        return fs.failure();
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, *vs);
    glAttachShader(p, *fs);
    glLinkProgram(p);
    // GL keeps an attached shader until its program goes, so this only drops our hold, whether or
    // not the link succeeded.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        return Fail(std::string(what) + " does not link: " + log);
    }
    return static_cast<unsigned>(p);
}

}  // namespace engine::render
