// Generator of brenna's aircraft model, a forward-swept-wing research jet.
//
// The aircraft is built from closed bodies, each lofted through planar
// convex cross-sections ("rings") and closed at both ends by a point or a
// flat cap: fuselage with nose and nozzle, canopy, two intakes, two wings,
// two canards, two rear strakes and the fin. Edit the tables below and run
//
//   x29_model > data/X29.geo          (write the model file)
//   x29_model --check data/X29.geo    (exit 1 when the file is out of date)
//
// Coordinates here are the aircraft's own: r to the right, f forward
// (toward the nose), u up, in units of `scale` model units. The file wants
// x right, y toward the eye and z down the screen, and the viewer chases the
// aircraft from behind, so x = r, y = -f, z = -u (a half turn about the x
// axis, so windings keep their sense).
//
// Every face is wound so that its first three corners run clockwise on the
// screen when it faces the viewer: with screen y growing downward, that is
// the corner order whose cross product points into the body. Each body is
// checked for it (negative signed volume) and turned if needed, and every
// edge of the finished model must appear exactly once in each direction.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double scale = 1.0;

struct Point {
    double r, f, u;
};

struct Mesh {
    std::vector<Point> points;             // aircraft coordinates, unscaled
    std::vector<std::vector<int>> faces;   // 0-based point numbers
};

using Ring = std::vector<Point>;

// How a body ends: at a single point, or with a flat cap over its end ring.
struct End {
    bool is_tip;
    Point tip;
};
constexpr End cap{false, {0, 0, 0}};
End tip(double r, double f, double u) { return End{true, {r, f, u}}; }

// File coordinates of an aircraft point.
void to_file(const Point& p, double& x, double& y, double& z) {
    x = p.r * scale;
    y = -p.f * scale;
    z = -p.u * scale;
}

// Six times the signed volume of faces [first, end), in file coordinates.
double signed_volume(const Mesh& mesh, size_t first) {
    double sum = 0;
    for (size_t i = first; i < mesh.faces.size(); ++i) {
        const std::vector<int>& face = mesh.faces[i];
        double ax, ay, az;
        to_file(mesh.points[face[0]], ax, ay, az);
        for (size_t k = 1; k + 1 < face.size(); ++k) {
            double bx, by, bz, cx, cy, cz;
            to_file(mesh.points[face[k]], bx, by, bz);
            to_file(mesh.points[face[k + 1]], cx, cy, cz);
            sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
        }
    }
    return sum;
}

// A closed body through rings of equal size, front end first.
void add_body(Mesh& mesh, const std::vector<Ring>& rings, End front, End back) {
    const size_t first_face = mesh.faces.size();
    const int n = static_cast<int>(rings.front().size());
    std::vector<int> base;
    for (const Ring& ring : rings) {
        base.push_back(static_cast<int>(mesh.points.size()));
        for (const Point& p : ring) mesh.points.push_back(p);
    }
    auto at = [&](size_t ring, int k) { return base[ring] + (k % n); };
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (int k = 0; k < n; ++k)
            mesh.faces.push_back({at(i, k), at(i, k + 1), at(i + 1, k + 1), at(i + 1, k)});
    const size_t last = rings.size() - 1;
    if (front.is_tip) {
        int t = static_cast<int>(mesh.points.size());
        mesh.points.push_back(front.tip);
        for (int k = 0; k < n; ++k) mesh.faces.push_back({t, at(0, k + 1), at(0, k)});
    } else {
        std::vector<int> face;
        for (int k = n - 1; k >= 0; --k) face.push_back(at(0, k));
        mesh.faces.push_back(face);
    }
    if (back.is_tip) {
        int t = static_cast<int>(mesh.points.size());
        mesh.points.push_back(back.tip);
        for (int k = 0; k < n; ++k) mesh.faces.push_back({t, at(last, k), at(last, k + 1)});
    } else {
        std::vector<int> face;
        for (int k = 0; k < n; ++k) face.push_back(at(last, k));
        mesh.faces.push_back(face);
    }
    // Turn the body inside out if its corner order does not point inward.
    if (signed_volume(mesh, first_face) > 0)
        for (size_t i = first_face; i < mesh.faces.size(); ++i)
            std::reverse(mesh.faces[i].begin(), mesh.faces[i].end());
}

// The same body mirrored to the left side (r -> -r).
std::vector<Ring> mirrored(const std::vector<Ring>& rings) {
    std::vector<Ring> out = rings;
    for (Ring& ring : out)
        for (Point& p : ring) p.r = -p.r;
    return out;
}
End mirrored(End end) {
    end.tip.r = -end.tip.r;
    return end;
}

void add_pair(Mesh& mesh, const std::vector<Ring>& right_side, End front, End back) {
    add_body(mesh, right_side, front, back);
    add_body(mesh, mirrored(right_side), mirrored(front), mirrored(back));
}

// ---- the parts ---------------------------------------------------------------

// A fuselage section at station f: eight points round an ellipse of half
// width w and half height h centred at height u, squared off a little at
// the diagonals.
Ring fuselage_section(double f, double w, double h, double u) {
    const double d = 0.78;  // diagonal points, between a circle (0.71) and a box (1)
    return {{0, f, u + h},      {d * w, f, u + d * h},  {w, f, u},      {d * w, f, u - d * h},
            {0, f, u - h},      {-d * w, f, u - d * h}, {-w, f, u},     {-d * w, f, u + d * h}};
}

// Nose cone, cockpit section, centre body, tail, then a step in to the
// nozzle, which ends in a flat cap.
void add_fuselage(Mesh& mesh) {
    add_body(mesh,
             {fuselage_section(21, 0.9, 0.8, 0.2), fuselage_section(16, 1.6, 1.5, 0.3),
              fuselage_section(11, 2.0, 1.9, 0.3), fuselage_section(5, 2.3, 2.1, 0.2),
              fuselage_section(-3, 2.4, 2.1, 0.2), fuselage_section(-12, 2.2, 1.9, 0.3),
              fuselage_section(-18, 1.8, 1.7, 0.3), fuselage_section(-18, 1.4, 1.4, 0.3),
              fuselage_section(-22, 1.3, 1.3, 0.3)},
             tip(0, 25.5, 0.1), cap);
}

// Canopy bubble on the fuselage's back: a pentagon section, pointed at both ends.
Ring canopy_section(double f, double half_base, double base_u, double shoulder, double top) {
    return {{-half_base, f, base_u}, {-0.8 * half_base, f, shoulder}, {0, f, top},
            {0.8 * half_base, f, shoulder}, {half_base, f, base_u}};
}
void add_canopy(Mesh& mesh) {
    add_body(mesh, {canopy_section(13.5, 0.9, 1.8, 2.55, 2.9), canopy_section(9, 1.0, 2.0, 2.8, 3.15)},
             tip(0, 17, 1.6), tip(0, 4.5, 2.3));
}

// Side intakes: a box whose open-looking mouth is a flat cap, running back
// into the fuselage.
Ring intake_section(double f, double r_in, double r_out, double u_low, double u_high) {
    return {{r_in, f, u_high}, {r_out, f, u_high}, {r_out, f, u_low}, {r_in, f, u_low}};
}
void add_intakes(Mesh& mesh) {
    add_pair(mesh,
             {intake_section(6, 2.0, 3.4, -1.3, 0.8), intake_section(3, 2.0, 3.4, -1.3, 0.8),
              intake_section(-4, 2.0, 2.9, -1.0, 0.5)},
             cap, tip(2.1, -9, -0.2));
}

// A flat lifting surface's section at span station r: leading edge, upper
// ridge at 35% chord, trailing edge, lower ridge; planar and convex.
Ring wing_section(double r, double f_leading, double f_trailing, double u, double thickness) {
    const double ridge = f_leading + 0.35 * (f_trailing - f_leading);
    return {{r, f_leading, u}, {r, ridge, u + thickness}, {r, f_trailing, u}, {r, ridge, u - thickness}};
}

// Forward-swept wings: the leading edge runs forward from root to tip.
void add_wings(Mesh& mesh) {
    add_pair(mesh,
             {wing_section(2.0, -1.0, -11.0, 0.0, 0.45), wing_section(8.0, 2.3, -4.4, 0.0, 0.3),
              wing_section(14.0, 5.8, 2.8, 0.0, 0.12)},
             cap, cap);
}

// Close-coupled canards ahead of the wings, slightly higher, swept back.
void add_canards(Mesh& mesh) {
    add_pair(mesh, {wing_section(2.0, 10.0, 4.8, 0.6, 0.22), wing_section(7.5, 6.6, 4.6, 0.6, 0.08)}, cap,
             cap);
}

// Strakes along the rear fuselage sides, from behind the wing to the nozzle.
void add_strakes(Mesh& mesh) {
    add_pair(mesh, {wing_section(2.0, -10.0, -21.0, -0.4, 0.18), wing_section(3.5, -16.0, -21.0, -0.4, 0.06)},
             cap, cap);
}

// The fin: the same diamond section, standing up, stepped up the span.
Ring fin_section(double u, double f_leading, double f_trailing, double thickness) {
    const double ridge = f_leading + 0.35 * (f_trailing - f_leading);
    return {{0, f_leading, u}, {thickness, ridge, u}, {0, f_trailing, u}, {-thickness, ridge, u}};
}
void add_fin(Mesh& mesh) {
    add_body(mesh,
             {fin_section(1.6, -8.0, -19.5, 0.35), fin_section(5.5, -12.0, -19.8, 0.22),
              fin_section(9.0, -15.5, -20.2, 0.1)},
             cap, cap);
}

Mesh build_aircraft() {
    Mesh mesh;
    add_fuselage(mesh);
    add_canopy(mesh);
    add_intakes(mesh);
    add_wings(mesh);
    add_canards(mesh);
    add_strakes(mesh);
    add_fin(mesh);
    return mesh;
}

// ---- checks and output -------------------------------------------------------

// Every edge once in each direction: closed bodies, consistently wound.
bool edges_pair_up(const Mesh& mesh) {
    std::map<std::pair<int, int>, int> directed;
    for (const std::vector<int>& face : mesh.faces)
        for (size_t k = 0; k < face.size(); ++k) ++directed[{face[k], face[(k + 1) % face.size()]}];
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) return false;
    }
    return true;
}

// Rounded to hundredths of a unit; "-0.00" is written as "0.00".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::round(v * 100) / 100 + 0.0);
    std::string s = text;
    return s == "-0.00" ? "0.00" : s;
}

std::string model_text(const Mesh& mesh) {
    std::ostringstream out;
    out << mesh.points.size() << ' ' << mesh.faces.size() << " 0\n";
    for (const Point& p : mesh.points) {
        double x, y, z;
        to_file(p, x, y, z);
        out << number(x) << ' ' << number(y) << ' ' << number(z) << '\n';
    }
    for (const std::vector<int>& face : mesh.faces) {
        out << face.size();
        for (int v : face) out << ' ' << v + 1;
        out << '\n';
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    Mesh mesh = build_aircraft();
    if (!edges_pair_up(mesh) || mesh.points.size() > 1023 || mesh.faces.size() > 1024) {
        std::fprintf(stderr, "x29_model: the generated mesh is not closed or too large\n");
        return 1;
    }
    const std::string text = model_text(mesh);
    if (argc == 3 && std::string(argv[1]) == "--check") {
        std::ifstream file(argv[2], std::ios::binary);
        std::ostringstream shipped;
        shipped << file.rdbuf();
        if (!file || shipped.str() != text) {
            std::fprintf(stderr, "x29_model: %s differs from the generator's model; regenerate it\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: x29_model [--check FILE]\n");
        return 2;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
