-- Orbit dance: the boss sends out satellites that circle it at a fixed
-- distance, each firing a slow shot outwards now and then; after four
-- seconds a satellite leaves its orbit and flies at the ship.

local satellites = 6

function top()
  local t = getTurn()
  if t >= 900 then
    quit()
    return
  end
  if t % 150 == 0 then
    for i = 0, satellites - 1 do
      fire(0, 0, "satellite", i)
    end
  end
end

-- n: the satellite's place on its orbit. Its centre is where the boss
-- stood when it was fired, kept in globals per place.
local centres = {}

function satellite(n)
  local t = getTurn()
  if t == 0 then
    centres[n] = {getX(), getY()}
  end
  local c = centres[n]
  if t < 240 then
    local radius = math.min(60, t * 1.5)
    local a = n * 2 * math.pi / satellites + t * 0.03
    setPos(c[1] + math.sin(a) * radius, c[2] - math.cos(a) * radius)
    if t > 40 and t % (36 - math.floor(getRank() * 16)) == n * 2 then
      fire(math.sin(a) * 0.9, -math.cos(a) * 0.9)
    end
  elseif t == 240 then
    local a = getPlayerAngle()
    setSpeed(math.sin(a) * 1.6, -math.cos(a) * 1.6)
    quit()
  end
end
