// The terrain of the piste map, seen from high above. Each vertex of the map's strip takes its
// height from the height grid and stands at the map height (h + 10) x uHeightMul, where the map's
// lines and shapes are placed too. The ground is coloured by its material (snow, piste, water,
// grass, rock), shaded by its normal under the map's two lights, darkened where the player has not
// been (fog of war) and marked with the ski marks of the loaded mountain.
@vert
uniform mat4 uModelViewProjectionMatrix;
uniform sampler2D uHeightData;  // metres, one float per cell; cell (0, 0) at uMinCorner
uniform vec3 uMinCorner;
uniform vec3 uMaxCorner;
uniform float uHeightMul;

in vec3 aVertex;  // world metres

out vec2 vGrid;    // 0..1 over the terrain rectangle
out vec2 vWorld;   // world x, y
out float vHeight; // world metres

void main()
{
    vec2 extent = max(uMaxCorner.xy - uMinCorner.xy, vec2(1.0));
    vec2 grid = clamp((aVertex.xy - uMinCorner.xy) / extent, 0.0, 1.0);
    ivec2 cells = textureSize(uHeightData, 0);
    // Cell centres lie on the corners' grid: cell i at i / (n - 1) of the way across.
    vec2 uv = (grid * vec2(max(cells - 1, ivec2(0))) + 0.5) / vec2(max(cells, ivec2(1)));
    float h = texture(uHeightData, uv).r;
    vGrid = uv;
    vWorld = aVertex.xy;
    vHeight = h;
    gl_Position = uModelViewProjectionMatrix * vec4(aVertex.xy, (h + 10.0) * uHeightMul, 1.0);
}

@frag
uniform sampler2D uMaterialData;   // material id / 255
uniform sampler2D uGroundNormals;  // x, y of the unit normal mapped to 0..1
uniform sampler2D uFow;            // 0 where the player has not been
uniform sampler2D uSkimTex;        // ski marks, red channel
uniform vec4 uSkimRect;            // x, y, width, height of the ski-mark rectangle, world metres
uniform vec3 uMapVecA;             // towards the sun
uniform vec3 uMapVecB;             // fill light
uniform vec3 uMinCorner;
uniform vec3 uMaxCorner;
uniform float uFade;
uniform int uIsLoaded;

in vec2 vGrid;
in vec2 vWorld;
in float vHeight;

vec3 MaterialColour(int m)
{
    if (m == 102) return vec3(0.88, 0.93, 1.00);  // piste
    if (m == 101) return vec3(0.97, 0.98, 1.00);  // powder
    if (m < 200) return vec3(0.93, 0.95, 0.98);   // snow
    if (m == 200) return vec3(0.22, 0.42, 0.62);  // water
    if (m == 202) return vec3(0.42, 0.55, 0.30);  // grass
    if (m == 204) return vec3(0.70, 0.85, 0.95);  // ice
    return vec3(0.52, 0.50, 0.48);                // rock and the rest
}

void main()
{
    int m = int(texture(uMaterialData, vGrid).r * 255.0 + 0.5);
    vec2 nxy = texture(uGroundNormals, vGrid).rg * 2.0 - 1.0;
    vec3 n = vec3(nxy, sqrt(max(0.0, 1.0 - dot(nxy, nxy))));
    float sun = max(dot(n, normalize(uMapVecA)), 0.0);
    float fill = max(dot(n, normalize(uMapVecB)), 0.0);
    vec3 colour = MaterialColour(m) * (0.35 + 0.55 * sun + 0.2 * fill);
    // Height bands: a faint darkening every 50 m reads as contour lines.
    float band = abs(fract(vHeight / 50.0) - 0.5);
    colour *= 1.0 - 0.06 * smoothstep(0.47, 0.5, band);
    vec2 skim = (vWorld - uSkimRect.xy) / max(uSkimRect.zw, vec2(1e-3));
    float marks = texture(uSkimTex, skim).r * (uIsLoaded != 0 ? 1.0 : 0.35);
    colour *= 1.0 - 0.35 * marks;
    float seen = texture(uFow, vGrid).r;
    colour = mix(colour * vec3(0.45, 0.5, 0.62), colour, clamp(seen * 4.0, 0.0, 1.0));
    KESTEL_SET_FRAGCOLOR(vec4(colour, uFade));
}
